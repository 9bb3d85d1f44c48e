#pragma once
// Test host of a real JVM: one per process, created before the first test and destroyed after
// the last, with raw JNI access to the Java stand-in of the app's Java side.

#include <jni.h>

#include <string>
#include <vector>

namespace jvmtest {

// Parses and removes "--classpath=DIR" from argv, then runs the tests inside a JVM with that
// class path. The VM is handed to the engine unless `viaOnLoad`: then the test loads our
// shared library into it and JNI_OnLoad must do it.
int runWithJavaVM(int argc, char** argv, bool viaOnLoad = false);

JavaVM* vm();
JNIEnv* mainEnv();  // the environment of the thread that created the VM

// Raw JNI on com.qv.zk.Plovix, not through the bridge under test.
void reset();
void answer(const std::string& method, const std::string& value);
void answerSample(const std::string& method);
void throwFrom(const std::string& method, const std::string& message);
bool standinFlag(const char* method);  // a static ()Z of the stand-in
// Every call since reset: the Java method's name, then its arguments as Java wrote them.
std::vector<std::vector<std::string>> calls();

}  // namespace jvmtest
