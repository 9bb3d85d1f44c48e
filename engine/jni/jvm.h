#pragma once
// The Java VM the engine talks to, and the small helpers every JNI call needs.
//
// The VM is set by JNI_OnLoad when a JVM loads our shared library, or by a host that creates
// the VM itself (setJavaVM). A host that destroys its VM clears it first with setJavaVM(nullptr).

#include <jni.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace engine::jni {

// The JNI version asked of GetEnv; every VM we run on has it.
inline constexpr jint kEnvVersion = JNI_VERSION_1_4;

void setJavaVM(JavaVM* vm);
JavaVM* getJavaVM();

enum class EnvStatus {
    Ok,
    NoVM,                // no VM was set
    VersionUnsupported,  // GetEnv said JNI_EVERSION
    GetEnvFailed,        // any other GetEnv error
    AttachFailed,        // the thread was not attached and attaching failed
};

struct EnvResult {
    JNIEnv* env = nullptr;
    EnvStatus status = EnvStatus::NoVM;
};

// The calling thread's environment. A native thread is attached on first use and detached again
// when it exits; a Java thread (or the thread that created the VM) gets its own environment.
EnvResult acquireEnv();
// The same, null on any failure.
JNIEnv* env();

// Java strings hold UTF-16, JNI's byte form is modified UTF-8 (NUL as C0 80, a character outside
// the BMP as two 3-byte surrogates). These convert to and from standard UTF-8, so text outside the
// BMP round-trips as 4-byte sequences; ill-formed UTF-8 turns into U+FFFD.
std::string modifiedUtf8ToUtf8(std::string_view in);
std::string utf8ToModifiedUtf8(std::string_view in);

// A jstring's text as UTF-8; empty for null.
std::string toString(JNIEnv* env, jstring s);

// Owns one local reference.
template <typename T = jobject>
class LocalRef {
public:
    LocalRef() = default;
    LocalRef(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
    ~LocalRef() { reset(); }
    LocalRef(LocalRef&& o) noexcept : env_(o.env_), ref_(std::exchange(o.ref_, nullptr)) {}
    LocalRef& operator=(LocalRef&& o) noexcept {
        if (this != &o) {
            reset();
            env_ = o.env_;
            ref_ = std::exchange(o.ref_, nullptr);
        }
        return *this;
    }
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;

    T get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }
    void reset() {
        if (ref_ && env_) env_->DeleteLocalRef(ref_);
        ref_ = nullptr;
    }

private:
    JNIEnv* env_ = nullptr;
    T ref_ = nullptr;
};

// A new Java string from UTF-8 text (null when the VM is out of memory; the error is cleared).
LocalRef<jstring> newString(JNIEnv* env, std::string_view utf8);

// The class by its JNI name ("a/b/C"), kept as a global reference after the first lookup, so a
// native thread, whose class loader may not see the app's classes, still reaches it. Null when it
// is not found (not remembered: a later call looks again). The pending error is cleared.
jclass findClass(JNIEnv* env, const char* name);

struct StaticMethod {
    JNIEnv* env = nullptr;
    jclass cls = nullptr;  // global reference owned by the class cache: never delete it
    jmethodID id = nullptr;
};

enum class LookupStatus { Ok, NoClass, NoMethod };

// Class and static method in one go; the pending error of a failed lookup is cleared.
LookupStatus findStaticMethod(JNIEnv* env, const char* cls, const char* name,
                              const char* signature, StaticMethod& out);

// Clears a pending Java exception and returns its Throwable.toString(); nullopt when none was
// pending. Called after every call into Java, so the next call never runs with one pending.
std::optional<std::string> takeException(JNIEnv* env);
// takeException, logging what was pending under `tag` as "Java exception in <where>: <text>".
// True when there was one.
bool clearException(JNIEnv* env, const char* tag, const char* where);

}  // namespace engine::jni
