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
    // What the event log keeps of the arguments: all of them; only the first one's length (a
    // secret); or the second one's length in its place (a request's body, a chat line).
    enum class Logged { Args, FirstLengthOnly, SecondAsLength };
    Logged logged = Logged::Args;
};

const std::vector<Operation>& operations();

}  // namespace jvmtest
