/*
 * Calls static void Java methods from native code and answers with a bool, logging the reason for
 * each refusal or failure. A call first passes checks on signature, argument and names that need
 * no VM, then obtains a JNIEnv for the calling thread, then looks up class and method and invokes
 * it. Text crosses as UTF-16: arguments are decoded from UTF-8 on the way out, and exception
 * descriptions are encoded back to UTF-8 for the log. A JNI step that may throw is followed by
 * clearPendingException, so later JNI calls start with nothing pending.
 */
#include "game/app/jni_host.h"

#include "engine/core/log.h"

#include <limits>
#include <vector>

namespace tunaloo {

namespace {

// Fits one UTF-16 unit, so an ill-formed piece costs a single push_back; utf16ToUtf8 writes it as
// three bytes.
constexpr char16_t kReplacement = 0xFFFD;

// Compares ASCII ranges directly, so the locale has no influence and a byte of 0x80 or above fails
// whether char is signed or not.
bool isNamePart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// Narrower than what the VM accepts: "<init>" is refused because of its angle brackets. Empty
// needs its own test, since the loop alone would accept it.
bool isMethodName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!isNamePart(c)) return false;
    return true;
}

// The JDK's jni.h takes void** for the attached env and the NDK's takes JNIEnv**; let the
// member's own parameter type decide the cast.
template <typename EnvOut>
jint attachThread(JavaVM* vm, JNIEnv** env, jint (JavaVM::*attach)(EnvOut, void*)) {
    // EnvOut is deduced from the member pointer passed in, so the same call compiles against
    // either header. The null argument attaches with the VM's default thread name and group.
    return (vm->*attach)(reinterpret_cast<EnvOut>(env), nullptr);
}

// The calling thread's JNIEnv for the length of one host call.
class ThreadEnv {
public:
    // Leaves m_env null on every failing path, so callers need only test get(). A thread that
    // already has an env is used as it is, and m_attachedHere stays false for it.
    explicit ThreadEnv(JavaVM* vm) : m_vm(vm) {
        if (!vm) return;
        jint got = vm->GetEnv(reinterpret_cast<void**>(&m_env), JNI_VERSION_1_6);
        if (got == JNI_EDETACHED) {
            // Detached again afterwards: a native thread that ends while attached takes the VM down.
            if (attachThread(vm, &m_env, &JavaVM::AttachCurrentThread) == JNI_OK) {
                m_attachedHere = true;
            } else {
                m_env = nullptr;
            }
        } else if (got != JNI_OK) {
            m_env = nullptr;
        }
    }
    ~ThreadEnv() {
        // Undoes only an attachment made by this object. Detaching a thread that was attached
        // before would pull the env from under whoever is still using it.
        if (m_attachedHere) m_vm->DetachCurrentThread();
    }
    // A copy would carry m_attachedHere along and detach the thread a second time.
    ThreadEnv(const ThreadEnv&) = delete;
    ThreadEnv& operator=(const ThreadEnv&) = delete;

    // Null when no env could be had; otherwise usable only on this thread and while this object
    // lives.
    JNIEnv* get() const { return m_env; }

private:
    JavaVM* m_vm;
    JNIEnv* m_env = nullptr;
    // True only after a successful AttachCurrentThread here; it decides whether the destructor
    // detaches.
    bool m_attachedHere = false;
};

// What a Java throwable says about itself, for the log. Clears anything its own calls raise.
std::string describeThrowable(JNIEnv* env, jthrowable thrown) {
    // Stays the result if any step below fails, so the log line always has something to print.
    std::string text = "(no description)";
    jclass type = env->GetObjectClass(thrown);
    jmethodID toString = type ? env->GetMethodID(type, "toString", "()Ljava/lang/String;") : nullptr;
    if (toString) {
        auto described = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
        // toString is Java code and may throw itself, in which case its return value must not be
        // used.
        if (!env->ExceptionCheck() && described) {
            const jsize length = env->GetStringLength(described);
            const jchar* units = env->GetStringChars(described, nullptr);
            if (units) {
                // Bounded by the length because the characters need not end in a zero. Copying
                // first lets the Java buffer be released before the conversion.
                std::u16string copy(units, units + length);
                env->ReleaseStringChars(described, units);
                text = utf16ToUtf8(copy);
            }
        }
        if (described) env->DeleteLocalRef(described);
    }
    // Covers a failed method lookup, a throwing toString and a failed GetStringChars in one place.
    // DeleteLocalRef above is one of the few calls permitted while an exception is pending.
    if (env->ExceptionCheck()) env->ExceptionClear();
    if (type) env->DeleteLocalRef(type);
    return text;
}

// Clears a pending Java exception. Every JNI call but a few is undefined while one is pending, so
// none may be left for the next host call (or the framework's own JNI use) to trip over.
// Returns whether there was one; `what` and the throwable's description go to the log.
bool clearPendingException(JNIEnv* env, const char* what, const std::string& classPath,
                           const std::string& method) {
    if (!env->ExceptionCheck()) return false;
    // The order matters: the throwable must be fetched before ExceptionClear drops it, and cleared
    // before describeThrowable makes further JNI calls.
    jthrowable thrown = env->ExceptionOccurred();
    env->ExceptionClear();
    std::string description = thrown ? describeThrowable(env, thrown) : std::string("(unknown)");
    if (thrown) env->DeleteLocalRef(thrown);
    eng::log("host: %s %s.%s: %s", what, classPath.c_str(), method.c_str(), description.c_str());
    return true;
}

} // namespace

std::u16string utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    // Enough for any input: one to three bytes give at most one unit, and four bytes give two.
    out.reserve(utf8.size());
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char16_t>(lead));
            ++i;
            continue;
        }
        // The well-formed sequences: the lead byte fixes the length and the range of the second
        // byte, which is what rules out overlong forms, encoded surrogates and values past U+10FFFF.
        int trailing = 0;
        char32_t code = 0;
        // Allowed range of the next trailing byte, narrowed below for the second byte after
        // certain leads.
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            trailing = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            trailing = 2;
            code = lead & 0x0F;
            // E0 9F BF would decode to 0x7FF, which fits two bytes, so E0 needs at least A0 next.
            // ED A0 80 would decode to the surrogate 0xD800, so ED stops at 9F.
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            trailing = 3;
            code = lead & 0x07;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            out.push_back(kReplacement); // stray continuation byte, C0, C1 or F5..FF
            ++i;
            continue;
        }
        // The lead is consumed before its trailing bytes are checked, so even a broken sequence
        // moves the loop forward.
        ++i;
        bool complete = true;
        for (int k = 0; k < trailing; ++k) {
            if (i >= n) {
                complete = false;
                break;
            }
            const auto next = static_cast<unsigned char>(utf8[i]);
            // With C3 41, 41 is out of range: the output is U+FFFD, and the outer loop then reads
            // 41 as 'A'.
            if (next < low || next > high) {
                complete = false; // this byte is not consumed: it starts whatever comes next
                break;
            }
            // Each trailing byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            code = (code << 6) | (next & 0x3F);
            ++i;
            // Only the second byte has a narrowed range; later ones may be anything from 80 to BF.
            low = 0x80;
            high = 0xBF;
        }
        if (!complete) {
            out.push_back(kReplacement);
        } else if (code >= 0x10000) {
            // The remaining 20 bits are split in two tens: U+1F600 leaves 0xF600, giving D83D and
            // DE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    // Picks the byte count from the size of the code point. It does not test for surrogates; the
    // loop below replaces unpaired ones before they get here.
    auto put = [&out](char32_t code) {
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    };
    for (size_t i = 0; i < utf16.size(); ++i) {
        const char16_t unit = utf16[i];
        // The bounds test comes before utf16[i + 1] is read, so a high surrogate at the very end
        // falls through to the next branch as unpaired.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            // Reverses the split in utf8ToUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            put(0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(utf16[i + 1]) - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            put(kReplacement);
        } else {
            put(unit);
        }
    }
    return out;
}

bool isJniClassPath(std::string_view classPath) {
    if (classPath.empty()) return false;
    // Characters since the last slash; "a//b" is refused at the second slash because the count is
    // still 0.
    size_t partLength = 0;
    for (char c : classPath) {
        if (c == '/') {
            if (partLength == 0) return false; // leading slash or empty part
            partLength = 0;
        } else if (isNamePart(c)) {
            ++partLength;
        } else {
            return false;
        }
    }
    return partLength > 0; // no trailing slash
}

bool JniHost::callStatic(const std::string& classPath, const std::string& method,
                         const std::string& signature, const std::optional<std::string>& arg) {
    const bool takesText = signature == kTextArgSignature;
    if (!takesText && signature != kNoArgSignature) {
        eng::log("host: unsupported signature %s for %s", signature.c_str(), method.c_str());
        return false;
    }
    // CallStaticVoidMethod is variadic and reads what the signature promises, so a mismatch would
    // make it read an argument that was never passed. The dereference of arg further down relies
    // on this check too.
    if (takesText != arg.has_value()) {
        eng::log("host: %s called %s an argument for %s", method.c_str(), takesText ? "without" : "with",
                 signature.c_str());
        return false;
    }
    if (!isJniClassPath(classPath) || !isMethodName(method)) {
        eng::log("host: no such class path or method name \"%s\" \"%s\"", classPath.c_str(), method.c_str());
        return false;
    }

    // Created after the checks, so a refused call never attaches the thread. It must outlive every
    // use of env below, and its destructor runs after the local references are deleted.
    ThreadEnv threadEnv(m_vm);
    JNIEnv* env = threadEnv.get();
    if (!env) {
        eng::log("host: no Java VM for this thread, %s skipped", method.c_str());
        return false;
    }

    jclass type = env->FindClass(classPath.c_str());
    if (!type) {
        clearPendingException(env, "class not found", classPath, method);
        return false;
    }
    jmethodID id = env->GetStaticMethodID(type, method.c_str(), signature.c_str());
    if (!id) {
        clearPendingException(env, "method not found", classPath, method);
        // Local references are otherwise freed only on return to Java or on detach, so a
        // long-running attached thread would pile them up.
        env->DeleteLocalRef(type);
        return false;
    }

    if (takesText) {
        const std::u16string text = utf8ToUtf16(*arg);
        // jsize is a signed 32-bit count; without this test the cast below could turn negative.
        if (text.size() > static_cast<size_t>(std::numeric_limits<jsize>::max())) {
            eng::log("host: text too long for %s", method.c_str());
            env->DeleteLocalRef(type);
            return false;
        }
        // jchar and char16_t are distinct types, so the units are copied rather than the pointer
        // cast.
        const std::vector<jchar> units(text.begin(), text.end());
        static const jchar kNoUnits = 0; // NewString wants a real pointer even for an empty text
        jstring jtext =
            env->NewString(units.empty() ? &kNoUnits : units.data(), static_cast<jsize>(units.size()));
        if (!jtext) {
            clearPendingException(env, "could not make the text for", classPath, method);
            env->DeleteLocalRef(type);
            return false;
        }
        env->CallStaticVoidMethod(type, id, jtext);
        // A throwing method is logged and cleared but still counts as called, so the result stays
        // true.
        clearPendingException(env, "exception thrown by", classPath, method);
        env->DeleteLocalRef(jtext);
    } else {
        env->CallStaticVoidMethod(type, id);
        clearPendingException(env, "exception thrown by", classPath, method);
    }
    env->DeleteLocalRef(type);
    return true;
}

} // namespace tunaloo
