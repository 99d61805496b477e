#pragma once
// One Java VM per test process, shared by every test that calls into Java, and access to the log
// the test host class keeps. A test program using it links `game` and the `jvm_fixture` CMake
// target, which brings jni.h, libjvm (with an rpath to it), the compiled test classes and their
// location. Tests in tests/jni/ have all of that already (and lsan_suppressions.cpp, which a
// sanitizer build of any other program using the VM needs as well).
//
//   JavaVM* vm = tunaloo::test::testJvm();          // created on first use, never destroyed
//   tunaloo::JniHost bridge(vm);
//   bridge.callStatic(tunaloo::test::kTestActivity, "showMore", "()V", std::nullopt);
//   EXPECT_EQ(tunaloo::test::takeJavaLog(), std::vector<std::string>{"showMore"});
//
// The VM runs with checked JNI; takeJvmMessages() returns what the VM itself printed (its
// checked-JNI warnings among them), so a test can assert that no JNI misuse was reported.

#include "game/app/jni_host.h"

#include <jni.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#ifndef TUNALOO_JAVA_TEST_CLASSES
#error "link the jvm_fixture target: it says where the compiled test classes are"
#endif

namespace tunaloo::test {

// The stand-in host activity (tests/jni/java). Each host method appends "method:arg", or just
// "method" when it takes no argument; a null text shows as "null".
inline constexpr const char* kTestActivity = "org/tunaloo/test/AppActivity";
// A host class whose static initialiser throws.
inline constexpr const char* kBrokenActivity = "org/tunaloo/test/BrokenActivity";

namespace detail {

struct JvmMessages {
    std::mutex mutex;
    std::string pending; // text of a line not yet finished
    std::vector<std::string> lines;
};

inline JvmMessages& jvmMessages() {
    static JvmMessages messages;
    return messages;
}

// The VM prints through this hook (its "vfprintf" option); each line is kept and echoed to stderr.
inline jint JNICALL recordJvmOutput(FILE* stream, const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) return length;
    std::string text(static_cast<size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    std::fputs(text.c_str(), stream ? stream : stderr);
    JvmMessages& messages = jvmMessages();
    std::lock_guard<std::mutex> lock(messages.mutex);
    messages.pending += text;
    for (size_t end; (end = messages.pending.find('\n')) != std::string::npos;) {
        messages.lines.push_back(messages.pending.substr(0, end));
        messages.pending.erase(0, end + 1);
    }
    return length;
}

inline JavaVM* createJvm() {
    JavaVM* vm = nullptr;
    jsize count = 0;
    if (JNI_GetCreatedJavaVMs(&vm, 1, &count) == JNI_OK && count > 0) return vm;

    std::string classPath = std::string("-Djava.class.path=") + TUNALOO_JAVA_TEST_CLASSES;
    std::string options[] = {
        classPath,
        "-Xcheck:jni",      // the VM reports JNI misuse (pending exceptions, leaked local refs)
        "-Xrs",             // leave SIGINT/SIGTERM/SIGQUIT to the test runner
        "-Xmx64m",          // ctest runs many of these processes at once
        "-XX:+UseSerialGC", // and each needs no more than one GC thread
        "-XX:TieredStopAtLevel=1",
    };
    std::vector<JavaVMOption> vmOptions;
    for (std::string& option : options)
        vmOptions.push_back(JavaVMOption{option.data(), nullptr});
    vmOptions.push_back(
        JavaVMOption{const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&recordJvmOutput)});

    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(vmOptions.size());
    args.options = vmOptions.data();
    args.ignoreUnrecognized = JNI_FALSE;
    JNIEnv* env = nullptr;
    if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) {
        std::fprintf(stderr, "could not start the Java VM for the tests\n");
        std::abort();
    }
    return vm;
}

} // namespace detail

// The shared VM. The thread that first asks is attached by the VM's creation (the main test
// thread, normally); other threads must attach themselves before using testEnv().
inline JavaVM* testJvm() {
    static JavaVM* vm = detail::createJvm();
    return vm;
}

// The calling thread's JNIEnv, or null (with a test failure) when the thread is not attached.
inline JNIEnv* testEnv() {
    JNIEnv* env = nullptr;
    if (testJvm()->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) {
        ADD_FAILURE() << "this thread is not attached to the test VM";
        return nullptr;
    }
    return env;
}

// Everything the test host class logged since the last call, as Java's UTF-16 code units; the log
// starts afresh.
inline std::vector<std::u16string> takeJavaLogUtf16() {
    std::vector<std::u16string> entries;
    JNIEnv* env = testEnv();
    if (!env) return entries;
    jclass activity = env->FindClass(kTestActivity);
    if (!activity) {
        env->ExceptionDescribe();
        ADD_FAILURE() << "test host class " << kTestActivity << " not found";
        return entries;
    }
    jmethodID take = env->GetStaticMethodID(activity, "takeLog", "()[Ljava/lang/String;");
    auto log = take ? static_cast<jobjectArray>(env->CallStaticObjectMethod(activity, take)) : nullptr;
    if (env->ExceptionCheck() || !log) {
        env->ExceptionDescribe();
        ADD_FAILURE() << "could not read the test host's log";
        env->DeleteLocalRef(activity);
        return entries;
    }
    const jsize count = env->GetArrayLength(log);
    for (jsize i = 0; i < count; ++i) {
        auto entry = static_cast<jstring>(env->GetObjectArrayElement(log, i));
        const jsize length = env->GetStringLength(entry);
        const jchar* units = env->GetStringChars(entry, nullptr);
        entries.emplace_back(units, units + length);
        env->ReleaseStringChars(entry, units);
        env->DeleteLocalRef(entry);
    }
    env->DeleteLocalRef(log);
    env->DeleteLocalRef(activity);
    return entries;
}

// The same log as UTF-8 (an unpaired surrogate shows as U+FFFD).
inline std::vector<std::string> takeJavaLog() {
    std::vector<std::string> entries;
    for (const std::u16string& entry : takeJavaLogUtf16())
        entries.push_back(utf16ToUtf8(entry));
    return entries;
}

// The lines the VM printed since the last call (checked-JNI warnings among them).
inline std::vector<std::string> takeJvmMessages() {
    detail::JvmMessages& messages = detail::jvmMessages();
    std::lock_guard<std::mutex> lock(messages.mutex);
    return std::exchange(messages.lines, {});
}

} // namespace tunaloo::test
