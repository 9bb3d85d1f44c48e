#include "desktop/java_side.h"

#include <dlfcn.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

#include "app/java_callbacks.h"
#include "live/chat_adapter.h"
#include "engine/event_log.h"
#include "engine/jni/jvm.h"

#ifndef NUVORA_DEFAULT_LIBJVM
#define NUVORA_DEFAULT_LIBJVM ""
#endif
#ifndef NUVORA_STANDIN_CLASSES
#define NUVORA_STANDIN_CLASSES ""
#endif
#ifndef NUVORA_STANDIN_ARCHIVE
#define NUVORA_STANDIN_ARCHIVE ""
#endif

namespace desktop {
namespace {

// ---- JNI signatures from the C++ types of the callbacks ----------------------------------------
// A table written by hand could name a signature that the function does not take: the JVM would
// then pass arguments the function reads as something else. Deriving it from the function's own
// parameters leaves RegisterNatives to check it against the Java declaration.

template <class T>
constexpr std::string_view jniTypeOf() {
    // Runs at compile time, so a callback with a parameter type not listed here reaches the throw
    // and stops the build.
    if constexpr (std::is_void_v<T>)
        return "V";
    else if constexpr (std::is_same_v<T, jint>)
        return "I";
    else if constexpr (std::is_same_v<T, jboolean>)
        return "Z";
    else
        return std::is_same_v<T, jstring> ? "Ljava/lang/String;" : throw "no JNI type";
}
template <class T>
inline constexpr std::string_view kJniType = jniTypeOf<T>();

// Joined takes its parts by reference as template arguments, which needs objects with static
// storage; a literal or a local would not do.
inline constexpr std::string_view kOpen = "(";
inline constexpr std::string_view kClose = ")";

template <const std::string_view&... Parts>
struct Joined {
    // Glues the parts into one array at compile time. For "(", "I", ")" and "V" n is 4 and the
    // array has 5 chars; the extra one stays zero and ends the C string that JNI expects.
    static constexpr auto chars = [] {
        constexpr size_t n = (Parts.size() + ... + 0);
        std::array<char, n + 1> out{};
        size_t i = 0;
        for (std::string_view part : {Parts...})
            for (char c : part) out[i++] = c;
        return out;
    }();
};

template <auto Fn>
struct Signature;
// Matches static native methods. JNIEnv* and jclass are split off because JNI passes them itself
// and a Java signature does not mention them.
template <class R, class... A, R (*Fn)(JNIEnv*, jclass, A...)>
struct Signature<Fn> {
    static constexpr const char* value =
        Joined<kOpen, kJniType<A>..., kClose, kJniType<R>>::chars.data();
};

// One check with several parameters and a jboolean, and one with no parameters and an object
// result.
static_assert(std::string_view(Signature<&Java_com_qv_zk_Plovix_ApiLoginResult>::value) ==
              "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Z)V");
static_assert(std::string_view(Signature<&Java_com_qv_zk_Plovix_ApiOnBackup>::value) ==
              "()Ljava/lang/String;");

template <auto Fn>
JNINativeMethod derived(const char* name) {
    // JNINativeMethod may declare its text fields as char*, hence the casts; the strings
    // themselves are constants.
    return {const_cast<char*>(name), const_cast<char*>(Signature<Fn>::value),
            reinterpret_cast<void*>(Fn)};
}

// The callbacks the game ignores take none of their Java arguments, so the Java declaration's
// signature is given here.
JNINativeMethod ignoring(const char* name, const char* signature, void (*fn)(JNIEnv*, jclass)) {
    return {const_cast<char*>(name), const_cast<char*>(signature), reinterpret_cast<void*>(fn)};
}

// One name yields both the Java method name and the C++ function, so the two cannot be paired
// wrongly.
#define NUVORA_CALLBACK(name) derived<&Java_com_qv_zk_Plovix_##name>(#name)
#define NUVORA_IGNORED(name, signature) ignoring(#name, signature, &Java_com_qv_zk_Plovix_##name)

// The size must match the list. A longer list would not compile, but a shorter one would leave
// entries with null names for RegisterNatives.
const std::array<JNINativeMethod, 17> kCallbacks = {
    NUVORA_CALLBACK(ApiLaunchMenuScreen),
    NUVORA_CALLBACK(ApiProfilePicResponse),
    NUVORA_CALLBACK(ApiFBLogindResponse),
    NUVORA_CALLBACK(ApiMessage),
    NUVORA_CALLBACK(ApiInAppAdResponse),
    NUVORA_CALLBACK(ApiNetworkConnect),
    NUVORA_CALLBACK(ApiRankUpdate),
    NUVORA_CALLBACK(ApiStartChallenge),
    NUVORA_CALLBACK(ApiLoginResult),
    NUVORA_CALLBACK(ApiHTTPResponse),
    NUVORA_CALLBACK(ApiOnBackup),
    NUVORA_IGNORED(ApiScoreRestore, "(Ljava/lang/String;)V"),
    NUVORA_IGNORED(ApiScoreUpdate, "(Ljava/lang/String;I)V"),
    NUVORA_IGNORED(ApiCoinUpdate, "(I)V"),
    NUVORA_IGNORED(ApiMiniGameDisabled, "(Z)V"),
    NUVORA_CALLBACK(ApiResponse),
    NUVORA_CALLBACK(ApiConnectionStatus),
};

#undef NUVORA_CALLBACK
#undef NUVORA_IGNORED

std::string takeError(JNIEnv* env) {
    return engine::jni::takeException(env).value_or("unknown error");
}

// com.qv.zk.LocalSide.note(String[]): key, value, key, value... into the event log.
void JNICALL standinNote(JNIEnv* env, jclass, jobjectArray fields) {
    // GetArrayLength must not be given null.
    if (!fields) return;
    std::vector<std::pair<std::string, std::string>> out;
    const jsize n = env->GetArrayLength(fields);
    // Stops before a key without a value: five elements give two pairs and the fifth is dropped.
    for (jsize i = 0; i + 1 < n; i += 2) {
        engine::jni::LocalRef<jstring> key(
            env, static_cast<jstring>(env->GetObjectArrayElement(fields, i)));
        engine::jni::LocalRef<jstring> value(
            env, static_cast<jstring>(env->GetObjectArrayElement(fields, i + 1)));
        out.emplace_back(engine::jni::toString(env, key.get()),
                         engine::jni::toString(env, value.get()));
    }
    engine::EventLog::shared().record("java-side", std::move(out));
}

bool gStarted = false;  // a process makes one VM

// The JVM options that map the archive of the JDK's classes made at the build, when the JVM is
// that JDK's and the archive is there: another JDK cannot read it. -Xlog:cds=off: an archive
// that does not fit leaves the JVM without it, and the run's output as it was.
std::vector<std::string> archiveOptions(const std::string& libjvm) {
    const std::string archive = NUVORA_STANDIN_ARCHIVE;
    std::error_code ec;
    if (archive.empty() || libjvm != NUVORA_DEFAULT_LIBJVM ||
        !std::filesystem::is_regular_file(archive, ec))
        return {};
    return {"-Xshare:auto", "-XX:SharedArchiveFile=" + archive, "-Xlog:cds=off"};
}

// Tells the stand-in that its host is up (com.qv.zk.LocalSide.started()), so that it makes
// ready what its first web request needs on a thread of its own while the game launches. Another
// Java side, without the method, is left alone.
void startStandin(JNIEnv* env) {
    engine::jni::LocalRef<jclass> cls(env, env->FindClass("com/qv/zk/LocalSide"));
    jmethodID started = cls ? env->GetStaticMethodID(cls.get(), "started", "()V") : nullptr;
    if (started) env->CallStaticVoidMethod(cls.get(), started);
    env->ExceptionClear();
}

}  // namespace

// The environment variable wins over the path set at build time, but only when it holds some text.
std::string libjvmPath() {
    const char* set = std::getenv("NUVORA_LIBJVM");
    if (set && set[0]) return set;
    return NUVORA_DEFAULT_LIBJVM;
}

const char* builtStandinClassPath() { return NUVORA_STANDIN_CLASSES; }

std::span<const JNINativeMethod> callbackNatives() { return kCallbacks; }

bool registerCallbackNatives(JNIEnv* env, jclass cls, std::string& error) {
    const auto natives = callbackNatives();
    // All callbacks go in as one call, which fails if the class lacks a native method with one of
    // these names and signatures.
    if (env->RegisterNatives(cls, natives.data(), static_cast<jint>(natives.size())) == JNI_OK)
        return true;
    error = "cannot register the game's callbacks: " + takeError(env);
    return false;
}

void registerStandinNatives(JNIEnv* env) {
    engine::jni::LocalRef<jclass> cls(env, env->FindClass("com/qv/zk/LocalSide"));
    if (!cls) {
        // This class is optional. A failed FindClass leaves an exception pending, and most JNI
        // calls are not allowed until it is cleared.
        env->ExceptionClear();
        return;
    }
    const JNINativeMethod note = {const_cast<char*>("note"),
                                  const_cast<char*>("([Ljava/lang/String;)V"),
                                  reinterpret_cast<void*>(&standinNote)};
    if (env->RegisterNatives(cls.get(), &note, 1) != JNI_OK) env->ExceptionClear();
}

bool JavaSide::start(const JavaSideSettings& settings, std::string& error) {
    if (gStarted) {
        error = "a Java VM was made in this process already";
        return false;
    }
    const std::string path = settings.libjvm.empty() ? libjvmPath() : settings.libjvm;
    if (path.empty()) {
        error = "no libjvm.so known: set NUVORA_LIBJVM";
        return false;
    }
    // The JVM's own libraries link against it by name: global, as the java launcher opens it.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!lib) {
        const char* why = dlerror();
        error = "cannot open the JVM " + path + ": " + (why ? why : "unknown error");
        return false;
    }
    using CreateJavaVM = jint(JNICALL*)(JavaVM**, void**, void*);
    auto create = reinterpret_cast<CreateJavaVM>(dlsym(lib, "JNI_CreateJavaVM"));
    if (!create) {
        error = path + " has no JNI_CreateJavaVM";
        return false;
    }

    // -Xrs: the signals that stop a program stay this program's. The Java side's work comes in
    // short pieces from the start on: code compiled quickly serves it better than code compiled
    // best later. Its heap stays small, and the serial collector is made ready sooner than the
    // default one (some 15 ms of the VM's making).
    std::vector<std::string> texts = {"-Djava.class.path=" + settings.classPath,
                                      "-Dplovix.dataDir=" + settings.dataDir, "-Xrs",
                                      "-XX:TieredStopAtLevel=1", "-XX:+UseSerialGC"};
    const std::vector<std::string> archive = archiveOptions(path);
    texts.insert(texts.end(), archive.begin(), archive.end());
    // Given options come last, so that they win.
    texts.insert(texts.end(), settings.options.begin(), settings.options.end());
    std::vector<JavaVMOption> options(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) options[i].optionString = texts[i].data();
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_6;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    args.ignoreUnrecognized = JNI_FALSE;  // a mistyped option is an error, not silence

    gStarted = true;
    JavaVM* vm = nullptr;
    void* rawEnv = nullptr;
    if (const jint rc = create(&vm, &rawEnv, &args); rc != JNI_OK || !vm) {
        error = "cannot make the Java VM (error " + std::to_string(rc) + "); check the options";
        return false;
    }
    auto* env = static_cast<JNIEnv*>(rawEnv);
    auto fail = [&](std::string why) {
        error = std::move(why);
        vm->DestroyJavaVM();
        return false;
    };
    engine::jni::LocalRef<jclass> plovix(env, env->FindClass("com/qv/zk/Plovix"));
    if (!plovix) {
        env->ExceptionClear();
        return fail("no class com.qv.zk.Plovix on the class path " + settings.classPath);
    }
    if (std::string why; !registerCallbackNatives(env, plovix.get(), why)) return fail(why);
    plovix.reset();
    registerStandinNatives(env);
    startStandin(env);
    vm_ = vm;
    engine::jni::setJavaVM(vm_);
    return true;
}

JavaSide::~JavaSide() {
    if (!vm_) return;
    // The engine loses the VM first, so it cannot pick up one that is shutting down. DestroyJavaVM
    // then waits for Java's non-daemon threads to end.
    engine::jni::setJavaVM(nullptr);
    vm_->DestroyJavaVM();
}

}  // namespace desktop
