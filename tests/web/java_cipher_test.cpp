// The Java side's field cipher and ours read each other's fields: the Java class's command line
// seals and opens, our cipher checks, and the other way round.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "servers/web/field_cipher.h"

extern char** environ;

namespace {

using nuvora::web_service::FieldCipher;

// Runs the JVM on the stand-in's classes with these arguments, `input` on its standard input;
// its standard output, without the last line break.
std::string runJava(const std::vector<std::string>& args, const std::string& input = "") {
    // A JVM that starts quickly: one short call each.
    std::vector<std::string> all = {NUVORA_JAVA, "-XX:TieredStopAtLevel=1", "-XX:+UseSerialGC", "-cp",
                                    NUVORA_JAVA_CLASSES, "com.qv.zk.FieldCipher"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The JVM reads its arguments in the locale's encoding: UTF-8 here.
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("LC_ALL=", 0) != 0) env.push_back(*e);
    std::string locale = "LC_ALL=C.UTF-8";
    env.push_back(locale.data());
    env.push_back(nullptr);

    int in[2], out[2];
    if (pipe(in) != 0) return "<no pipe>";
    if (pipe(out) != 0) {
        close(in[0]);
        close(in[1]);
        return "<no pipe>";
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    // Small inputs: the pipe holds them whole, so writing first cannot wait on the reader.
    if (rc == 0 && write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) rc = -1;
    close(in[1]);
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
    close(out[0]);
    if (rc != 0) return "<not started>";
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "java " << args[0];
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

TEST(JavaFieldCipher, BothSidesReadEachOthersFields) {
    // Key strings as the set-up makes them: Base64 of random bytes.
    const std::string modulus = "q83vEjRWeJq83vEjRWeJq83vEjRWeJq83vEjRWeJq83vEjRWeJq83vEjRWeJq83vEjRWeJq83vEjRWeJq80=";
    const std::string exponent = "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyAhIiMkJSYnKCkqKywtLi8wMTIzNDU2Nzg5Ojs8PT4/QA==";
    const FieldCipher ours(modulus, exponent);
    for (const std::string text : {"alice p\xc3\xa4ss w\xe2\x82\xacrd \xf0\x9f\x98\x80", ""}) {
        SCOPED_TRACE(text);
        const std::string fromJava = runJava({"encrypt", modulus, exponent, text});
        EXPECT_EQ(ours.open(fromJava), text) << fromJava;
        EXPECT_EQ(runJava({"decrypt", modulus, exponent, ours.seal(text)}), text);
    }
    // A text no command line can carry, through standard input.
    const std::string withNul("a\0b", 3);
    EXPECT_EQ(ours.open(runJava({"encrypt", modulus, exponent, "-"}, withNul)), withNul);
    // Under other key strings neither side opens the field.
    EXPECT_FALSE(ours.open(runJava({"encrypt", modulus, "another", "alice"})).has_value());
    EXPECT_EQ(runJava({"decrypt", modulus, "another", ours.seal("alice")}), "");
}

}  // namespace
