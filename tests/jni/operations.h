#pragma once
// Every bridge operation once, with what the Java side must receive, for the tests of each
// situation (real VM, no VM, no class, no method).

#include <functional>
#include <string>
#include <vector>

namespace jvmtest {

struct Operation {
    const char* javaMethod;
    std::function<std::string()> run;   // calls the operation; its result as text ("" for none)
    std::vector<std::string> javaArgs;  // the arguments as the Java side must see them
    std::string failure;                // the result when the call cannot be made
    bool secret = false;                // the event log keeps only the first argument's length
    int bodyArg = -1;                   // the event log keeps this argument's length in its place
};

const std::vector<Operation>& operations();

}  // namespace jvmtest
