#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests of URL loading: plain or
// TLS (a self-signed certificate made when the server starts, written to a
// PEM file a client can be told to trust). Paths are routed to handlers;
// an unrouted path answers 404. One connection at a time, one request per
// connection ("Connection: close"); request heads above 16 KiB and bodies
// above 1 MiB are refused with 400. A response may hold its body back until
// the test releases it, so a client can act between the head and the body.
// The server runs on its own thread; every method is safe from any thread.

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class LoopbackHttpServer
{
public:
    enum class Security
    {
        Plain,
        Tls,
    };

    struct Request
    {
        std::string method;
        std::string target; // path and query
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;

        // The first field of that name (any case), empty without one.
        std::string Header(const std::string& name) const;
    };

    struct Response
    {
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // Send the head, then wait for ReleaseHeldBodies before the body.
        bool holdBody = false;
    };

    using Handler = std::function<Response(const Request&)>;

    explicit LoopbackHttpServer(Security security = Security::Plain);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    void Route(const std::string& path, Handler handler);
    // "http://127.0.0.1:PORT" + path (or "https://...").
    std::string Url(const std::string& path) const;
    int Port() const { return m_Port; }
    // The PEM file of the server's certificate; empty for a plain server.
    const std::string& CertificateFile() const { return m_CertificateFile; }

    // Every request served so far, in order.
    std::vector<Request> Requests() const;
    // The number of requests served for that path (query excluded).
    int RequestCount(const std::string& path) const;
    void ReleaseHeldBodies();

    // Handlers for common answers.
    static Handler Redirect(int status, std::string location);
    // 401 with a Basic challenge unless the request carries user:password.
    static Handler BasicAuth(std::string user, std::string password, std::string body);

private:
    struct Tls;
    class Stream;

    void Serve();
    void ServeOne(Stream& stream);

    Security m_Security;
    std::unique_ptr<Tls> m_Tls;
    std::string m_CertificateFile;
    int m_Listener = -1;
    int m_StopPipe[2] = {-1, -1};
    int m_Port = 0;
    mutable std::mutex m_Lock;
    std::condition_variable m_Released;
    bool m_BodiesReleased = false;
    bool m_Stopping = false;
    std::map<std::string, Handler> m_Routes;
    std::vector<Request> m_Requests;
    std::thread m_Thread;
};
