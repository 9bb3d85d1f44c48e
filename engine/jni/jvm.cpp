#include "engine/jni/jvm.h"

#include "engine/log.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

namespace engine::jni {
namespace {

std::atomic<JavaVM*> gVM{nullptr};

// Global class references by name, for the VM they were made on.
std::mutex gClassMutex;
std::map<std::string, jclass, std::less<>> gClasses;

void dropClasses(JavaVM* vm) {
    std::map<std::string, jclass, std::less<>> old;
    {
        std::lock_guard<std::mutex> lock(gClassMutex);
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
        if (vm && gVM.load() == vm) vm->DetachCurrentThread();
    }
};
thread_local AttachGuard tAttached;

constexpr uint32_t kInvalid = 0xFFFFFFFF;
constexpr uint32_t kReplacement = 0xFFFD;

bool isCont(unsigned char c) { return (c & 0xC0) == 0x80; }

// One code point from position i, which moves past it. Ill-formed input gives kInvalid and moves
// one byte. `modified` also takes JNI's forms: C0 80 for NUL and surrogates as code points.
uint32_t decode(std::string_view s, size_t& i, bool modified) {
    const auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const size_t n = s.size();
    const unsigned char b0 = at(i);
    if (b0 < 0x80) {
        i += 1;
        return b0;
    }
    if (b0 >= 0xC0 && b0 <= 0xDF && i + 1 < n && isCont(at(i + 1))) {
        const uint32_t cp = ((b0 & 0x1Fu) << 6) | (at(i + 1) & 0x3Fu);
        if (cp >= 0x80 || (modified && cp == 0)) {
            i += 2;
            return cp;
        }
    } else if (b0 >= 0xE0 && b0 <= 0xEF && i + 2 < n && isCont(at(i + 1)) && isCont(at(i + 2))) {
        const uint32_t cp = ((b0 & 0x0Fu) << 12) | ((at(i + 1) & 0x3Fu) << 6) | (at(i + 2) & 0x3Fu);
        const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
        if (cp >= 0x800 && (modified || !surrogate)) {
            i += 3;
            return cp;
        }
    } else if (b0 >= 0xF0 && b0 <= 0xF4 && i + 3 < n && isCont(at(i + 1)) && isCont(at(i + 2)) &&
               isCont(at(i + 3))) {
        const uint32_t cp = ((b0 & 0x07u) << 18) | ((at(i + 1) & 0x3Fu) << 12) |
                            ((at(i + 2) & 0x3Fu) << 6) | (at(i + 3) & 0x3Fu);
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            i += 4;
            return cp;
        }
    }
    i += 1;
    return kInvalid;
}

// Standard UTF-8 of one code point (surrogate values included, for the modified form).
void append(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isHigh(uint32_t cp) { return cp >= 0xD800 && cp <= 0xDBFF; }
bool isLow(uint32_t cp) { return cp >= 0xDC00 && cp <= 0xDFFF; }

}  // namespace

void setJavaVM(JavaVM* vm) {
    JavaVM* old = gVM.exchange(vm);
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
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        uint32_t cp = decode(in, i, true);
        if (isHigh(cp)) {
            size_t j = i;
            const uint32_t low = j < in.size() ? decode(in, j, true) : kInvalid;
            if (isLow(low)) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i = j;
            } else {
                cp = kReplacement;
            }
        } else if (isLow(cp) || cp == kInvalid) {
            cp = kReplacement;
        }
        append(out, cp);
    }
    return out;
}

std::string utf8ToModifiedUtf8(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        uint32_t cp = decode(in, i, false);
        if (cp == kInvalid) cp = kReplacement;
        if (cp == 0) {
            out += "\xC0\x80";
        } else if (cp >= 0x10000) {
            cp -= 0x10000;
            append(out, 0xD800 + (cp >> 10));
            append(out, 0xDC00 + (cp & 0x3FF));
        } else {
            append(out, cp);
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
    return JNI_VERSION_1_6;
}
