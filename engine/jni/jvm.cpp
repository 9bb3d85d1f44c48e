/*
 * Gives native code an environment for the calling thread, converts text both ways, looks up
 * classes and static methods, and clears Java exceptions. The current VM sits in one atomic
 * pointer that acquireEnv reads, attaching the thread when needed. Static method lookups go
 * through a mutex-guarded class cache, which is emptied when the VM changes. The VM must be set
 * before an environment can be had.
 */
#include "engine/jni/jvm.h"

#include "engine/log.h"
#include "engine/utf8.h"

#include <atomic>
#include <map>
#include <mutex>

namespace engine::jni {
namespace {

std::atomic<JavaVM*> gVM{nullptr};

// Global class references by name, for the VM they were made on.
std::mutex gClassMutex;
// The transparent comparator lets findClass search by string_view without building a string.
std::map<std::string, jclass, std::less<>> gClasses;

void dropClasses(JavaVM* vm) {
    std::map<std::string, jclass, std::less<>> old;
    {
        std::lock_guard<std::mutex> lock(gClassMutex);
        // Swapping empties the cache even when the early return below is taken, and lets the
        // references be deleted without holding the mutex.
        old.swap(gClasses);
    }
    // Only free them when this thread can still reach the VM; a VM going away takes them along.
    void* raw = nullptr;
    if (!vm || vm->GetEnv(&raw, kEnvVersion) != JNI_OK) return;
    auto* e = static_cast<JNIEnv*>(raw);
    for (auto& [name, cls] : old) e->DeleteGlobalRef(cls);
}

// Detaches at thread exit a thread that env() attached; a thread left attached would keep its
// Java Thread alive and make DestroyJavaVM wait for it.
struct AttachGuard {
    JavaVM* vm = nullptr;
    ~AttachGuard() {
        // The VM may have been cleared or replaced since this thread attached, and its pointer may
        // then be dead, so only the VM still in use is called.
        if (vm && gVM.load() == vm) vm->DetachCurrentThread();
    }
};
thread_local AttachGuard tAttached;

bool isHigh(char32_t cp) { return cp >= 0xD800 && cp <= 0xDBFF; }
bool isLow(char32_t cp) { return cp >= 0xDC00 && cp <= 0xDFFF; }

}  // namespace

void setJavaVM(JavaVM* vm) {
    JavaVM* old = gVM.exchange(vm);
    // Setting the same VM again keeps the cache. After a change, a jclass or StaticMethod obtained
    // earlier must not be used any more.
    if (old != vm) dropClasses(old);
}

JavaVM* getJavaVM() { return gVM.load(); }

EnvResult acquireEnv() {
    JavaVM* vm = gVM.load();
    if (!vm) return {nullptr, EnvStatus::NoVM};
    void* raw = nullptr;
    switch (vm->GetEnv(&raw, kEnvVersion)) {
        case JNI_OK:
            return {static_cast<JNIEnv*>(raw), EnvStatus::Ok};
        case JNI_EDETACHED:
            if (vm->AttachCurrentThread(&raw, nullptr) != JNI_OK || !raw)
                return {nullptr, EnvStatus::AttachFailed};
            // Sets the guard only for a thread attached here. One that was attached already took
            // the JNI_OK case, and detaching it is not ours to do.
            tAttached.vm = vm;
            return {static_cast<JNIEnv*>(raw), EnvStatus::Ok};
        case JNI_EVERSION:
            return {nullptr, EnvStatus::VersionUnsupported};
        default:
            return {nullptr, EnvStatus::GetEnvFailed};
    }
}

JNIEnv* env() { return acquireEnv().env; }

std::string modifiedUtf8ToUtf8(std::string_view in) {
    using utf8::Form;
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        char32_t cp = utf8::next(in, i, Form::Modified);
        if (isHigh(cp)) {
            // Looks ahead with a copy of the index, so that when no low surrogate follows, the
            // next character is still decoded by itself: a lone high surrogate and "A" give U+FFFD
            // and "A".
            size_t j = i;
            const char32_t low = j < in.size() ? utf8::next(in, j, Form::Modified) : utf8::kInvalid;
            if (isLow(low)) {
                // Each half carries 10 bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i = j;
            } else {
                cp = utf8::kReplacement;
            }
        } else if (isLow(cp) || cp == utf8::kInvalid) {
            cp = utf8::kReplacement;
        }
        utf8::append(out, cp);
    }
    return out;
}

std::string utf8ToModifiedUtf8(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        char32_t cp = utf8::next(in, i);
        if (cp == utf8::kInvalid) cp = utf8::kReplacement;
        if (cp == 0) {
            // A plain zero byte would end the text early in newString, which hands NewStringUTF a
            // C string.
            out += "\xC0\x80";
        } else if (cp >= 0x10000) {
            // The reverse split: 0x1F600 becomes 0xF600, whose upper bits 0x3D give D83D and lower
            // bits 0x200 give DE00. Each half is then appended as a code point of its own.
            cp -= 0x10000;
            utf8::append(out, 0xD800 + (cp >> 10));
            utf8::append(out, 0xDC00 + (cp & 0x3FF));
        } else {
            utf8::append(out, cp);
        }
    }
    return out;
}

std::string toString(JNIEnv* e, jstring s) {
    if (!e || !s) return {};
    const char* chars = e->GetStringUTFChars(s, nullptr);
    if (!chars) {  // out of memory
        e->ExceptionClear();
        return {};
    }
    // The length counts bytes of the modified form, not characters. The bytes are converted into
    // our own string before they are released.
    const jsize length = e->GetStringUTFLength(s);
    std::string out = modifiedUtf8ToUtf8(std::string_view(chars, static_cast<size_t>(length)));
    e->ReleaseStringUTFChars(s, chars);
    return out;
}

LocalRef<jstring> newString(JNIEnv* e, std::string_view utf8) {
    const std::string modified = utf8ToModifiedUtf8(utf8);
    jstring s = e->NewStringUTF(modified.c_str());
    if (!s) e->ExceptionClear();
    return LocalRef<jstring>(e, s);
}

jclass findClass(JNIEnv* e, const char* name) {
    {
        // The lock covers only the search, since FindClass can run Java class-loader code. Two
        // threads may therefore both miss and look up the same class, which the emplace below
        // settles.
        std::lock_guard<std::mutex> lock(gClassMutex);
        auto it = gClasses.find(std::string_view(name));
        if (it != gClasses.end()) return it->second;
    }
    LocalRef<jclass> local(e, e->FindClass(name));
    if (!local) {
        e->ExceptionClear();  // NoClassDefFoundError
        return nullptr;
    }
    auto global = static_cast<jclass>(e->NewGlobalRef(local.get()));
    if (!global) return nullptr;
    std::lock_guard<std::mutex> lock(gClassMutex);
    auto [it, added] = gClasses.emplace(name, global);
    if (!added) e->DeleteGlobalRef(global);  // another thread got there first
    return it->second;
}

LookupStatus findStaticMethod(JNIEnv* e, const char* cls, const char* name,
                              const char* signature, StaticMethod& out) {
    // Cleared first, so a failed lookup leaves no stale method in the caller's variable.
    out = {};
    jclass c = findClass(e, cls);
    if (!c) return LookupStatus::NoClass;
    jmethodID id = e->GetStaticMethodID(c, name, signature);
    if (!id) {
        e->ExceptionClear();  // NoSuchMethodError
        return LookupStatus::NoMethod;
    }
    out = {e, c, id};
    return LookupStatus::Ok;
}

std::optional<std::string> takeException(JNIEnv* e) {
    if (!e || !e->ExceptionCheck()) return std::nullopt;
    // The throwable is fetched before the clear, which would lose it, and the clear comes before
    // the lookups below, since most JNI calls are not allowed while an exception is pending.
    LocalRef<jthrowable> thrown(e, e->ExceptionOccurred());
    e->ExceptionClear();
    std::string text = "unknown exception";
    LocalRef<jclass> throwable(e, e->FindClass("java/lang/Throwable"));
    if (throwable && thrown) {
        jmethodID toStr = e->GetMethodID(throwable.get(), "toString", "()Ljava/lang/String;");
        if (toStr) {
            LocalRef<jstring> s(e, static_cast<jstring>(e->CallObjectMethod(thrown.get(), toStr)));
            if (e->ExceptionCheck())
                e->ExceptionClear();  // toString itself threw
            else if (s)
                text = toString(e, s.get());
        }
    }
    e->ExceptionClear();  // a failed lookup above
    return text;
}

bool clearException(JNIEnv* e, const char* tag, const char* where) {
    auto text = takeException(e);
    if (!text) return false;
    logTagged(LogPriority::Warn, tag, "Java exception in %s: %s", where, text->c_str());
    return true;
}

}  // namespace engine::jni

// Called by the JVM when it loads the shared library.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    engine::jni::setJavaVM(vm);
    // Tells the VM which JNI version the library needs; GetEnv is asked for the lower kEnvVersion.
    return JNI_VERSION_1_6;
}
