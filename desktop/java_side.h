#pragma once
// The Java side of the desktop program: a JVM made in this process with the stand-in of
// com.qv.zk.Plovix on its class path, handed to the engine before the game launches.
//
// The program does not link the JVM: libjvm.so is opened when a Java side is asked for, from
// $NUVORA_LIBJVM or else the JDK found when the program was built. The game's callbacks are
// linked into the program, where the JVM cannot look them up by name, so they are registered on
// the class from one table.

#include <jni.h>

#include <span>
#include <string>
#include <vector>

namespace desktop {

struct JavaSideSettings {
    std::string classPath;             // the JVM's class path
    std::string dataDir;               // the stand-in keeps its files under it
    std::vector<std::string> options;  // more JVM options, as given
    std::string libjvm;                // "" for libjvmPath()
};

// $NUVORA_LIBJVM when set, else the libjvm.so of the JDK this program was built with.
std::string libjvmPath();
// The stand-in's classes this program was built with ("" when unknown).
const char* builtStandinClassPath();

// The callbacks of com.qv.zk.Plovix that the game implements, with their JNI signatures.
std::span<const JNINativeMethod> callbackNatives();
// Registers callbackNatives() on `cls`. False (the Java error cleared, its text in `error`) when
// the class lacks one of them or declares it with another signature.
bool registerCallbackNatives(JNIEnv* env, jclass cls, std::string& error);
// Registers the event-log native of the stand-in's com.qv.zk.LocalSide when the class is there
// (a Java side without it is left alone). Its notes go to the event log as kind "java-side".
void registerStandinNatives(JNIEnv* env);

class JavaSide {
public:
    JavaSide() = default;
    JavaSide(const JavaSide&) = delete;
    JavaSide& operator=(const JavaSide&) = delete;
    // Takes the VM from the engine and destroys it.
    ~JavaSide();

    // Opens the JVM, makes the VM, registers the callbacks and hands the VM to the engine.
    // False with a message when any of that fails; then there is no VM. Once per process.
    bool start(const JavaSideSettings& settings, std::string& error);
    JavaVM* vm() const { return vm_; }

private:
    JavaVM* vm_ = nullptr;
};

}  // namespace desktop
