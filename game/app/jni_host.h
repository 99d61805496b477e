#pragma once
// The host bridge on a real Java VM: calls the host activity's static void methods through JNI.
// Only jni.h is used (the NDK's on Android, the JDK's on the desktop); nothing links the VM itself.

#include "game/app/host_bridge.h"

#include <jni.h>

#include <string>
#include <string_view>

namespace tunaloo {

// The two host method shapes the game calls.
inline constexpr std::string_view kNoArgSignature = "()V";
inline constexpr std::string_view kTextArgSignature = "(Ljava/lang/String;)V";

// UTF-8 to UTF-16 for Java strings. JNI's NewStringUTF wants modified UTF-8, which cannot carry
// 4-byte sequences or NUL and is undefined on bad input, so the game decodes its texts itself:
// 4-byte sequences become surrogate pairs, NUL stays U+0000, and each ill-formed piece (stray
// continuation byte, truncated or overlong sequence, encoded surrogate, bytes C0, C1, F5..FF)
// becomes one U+FFFD, replacing the longest prefix of a sequence that could still have been valid.
std::u16string utf8ToUtf16(std::string_view utf8);

// UTF-16 back to UTF-8 (for reading Java strings); an unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view utf16);

// A class path the VM can be asked for: slash-separated names of ASCII letters, digits, '_' and
// '$', as in "org/tunaloo/game/AppActivity". An empty package ("/AppActivity"), dots, empty parts
// or any other byte are refused before FindClass: Android's checked JNI aborts the process on a
// malformed class name instead of failing the lookup.
bool isJniClassPath(std::string_view classPath);

class JniHost : public HostBridge {
public:
    // The VM outlives the host. The calling thread's JNIEnv is fetched on every call; a thread
    // that is not attached is attached for the call and detached again after it.
    explicit JniHost(JavaVM* vm) : m_vm(vm) {}

    // Looks up the static method and calls it. False (and no call) when the signature is not one
    // of the two above, the argument does not match it, or the class or method is not found;
    // true once the method ran, even if it threw. No Java exception is left pending either way.
    bool callStatic(const std::string& classPath, const std::string& method, const std::string& signature,
                    const std::optional<std::string>& arg) override;

private:
    JavaVM* m_vm;
};

} // namespace tunaloo
