#pragma once
// Servers for the stand-in's connections, written in Java (tests/jni/java_testing) and run in
// the test's JVM: an HTTPS web service and a TLS line server, on free loopback ports, with the
// set-up's certificates (scripts/prepare.d/net-certificates.sh).

#include <chrono>
#include <optional>
#include <string>

namespace jvmtest {

// TEST_ENV/net/NAME: "server.crt", "wronghost.crt", "untrusted.crt" and their keys.
std::string netFile(const std::string& name);

// One of the Java servers, by its class: started on a free port, stopped when it goes.
class JavaTestServer {
public:
    explicit JavaTestServer(const char* cls) : cls_(cls) {}
    JavaTestServer(const JavaTestServer&) = delete;
    JavaTestServer& operator=(const JavaTestServer&) = delete;
    ~JavaTestServer() {
        try {
            stop();
        } catch (...) {
            // a test that failed already; the next start() stops it anyway
        }
    }

    // `cert` names the certificate and key pair of netFile ("server", "wronghost"...). The port.
    int start(const std::string& cert = "server");
    void stop();

protected:
    const char* cls_;
    bool running_ = false;
};

class TestHttpsServer : public JavaTestServer {
public:
    TestHttpsServer() : JavaTestServer("nuvora/testing/TestHttpsServer") {}
    // Every request from now on: this status and body, after `delayMs` (-1: once released).
    void answer(int status, const std::string& body, int delayMs = 0);
    void release();
    int count();
    // "method", "path", "type" (Content-Type) or "body" of the last request.
    std::optional<std::string> last(const std::string& field);
};

class TestLineServer : public JavaTestServer {
public:
    TestLineServer() : JavaTestServer("nuvora/testing/TestLineServer") {}
    // What a client sent: "N:line" (N the connection from 1), "N!" when it closed; nothing
    // within the bound.
    std::optional<std::string> next(std::chrono::milliseconds bound = std::chrono::seconds(20));
    // Writes the text as it is to every client.
    void send(const std::string& text);
    int connections();
    void closeClients();
};

}  // namespace jvmtest
