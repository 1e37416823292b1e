#include "Tests/Support/LoopbackHttpServer.h"

#include "Tests/Support/TestTempDir.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace
{
// The head limit is checked before each read, so the buffer can pass it by up to one 8 KB read
// before the request is refused.
constexpr std::size_t kMaxHeadBytes = 16 * 1024;
constexpr std::size_t kMaxBodyBytes = 1024 * 1024;

// Compares without regard to case, as header names require. The size test comes first so that
// std::equal cannot run past the end of b, and the casts keep negative chars out of tolower.
bool SameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower((unsigned char)x) == std::tolower((unsigned char)y); });
}

std::string Trim(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace((unsigned char)text[begin]))
        ++begin;
    while (end > begin && std::isspace((unsigned char)text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

const char* Reason(int status)
{
    switch (status)
    {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    default: return "Status";
    }
}

// EVP_EncodeBlock writes a terminating zero beyond the text, hence the extra byte, which its
// returned length leaves out. Seven input bytes need 12 characters, so 13 are reserved and 12
// kept.
std::string Base64(const std::string& text)
{
    std::string out(4 * ((text.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                       reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    out.resize(std::size_t(length));
    return out;
}
} // namespace

namespace
{
// With no issuer and issuer key the certificate names and signs itself, which is how the authority
// is made.
X509* MakeCertificate(EVP_PKEY* key, X509_NAME* issuer, EVP_PKEY* issuerKey, const char* commonName,
                      const char* altName, long notBeforeSeconds, long notAfterSeconds, bool authority)
{
    X509* certificate = X509_new();
    // Version numbers start at zero, so 2 means X.509 version 3, which extensions need.
    X509_set_version(certificate, 2);
    // Adding one keeps the serial number above zero.
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), long(std::rand() & 0x7fffffff) + 1);
    // Both times are offsets in seconds from now; negative ones lie in the past.
    X509_gmtime_adj(X509_getm_notBefore(certificate), notBeforeSeconds);
    X509_gmtime_adj(X509_getm_notAfter(certificate), notAfterSeconds);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(certificate, issuer != nullptr ? issuer : name);
    X509V3_CTX v3;
    // The context names this certificate as the subject, whose public key the "hash" identifier
    // below is computed from, so the key must already be set.
    X509V3_set_ctx(&v3, certificate, certificate, nullptr, nullptr, 0);
    std::vector<std::pair<int, std::string>> extensions;
    if (authority)
        extensions = {{NID_basic_constraints, "critical,CA:TRUE"},
                      {NID_key_usage, "critical,digitalSignature,keyCertSign"},
                      {NID_subject_key_identifier, "hash"}};
    else
        extensions = {{NID_basic_constraints, "critical,CA:FALSE"},
                      {NID_key_usage, "critical,digitalSignature"},
                      {NID_subject_alt_name, altName}};
    for (const auto& [nid, value] : extensions)
    {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &v3, nid, value.c_str());
        X509_add_ext(certificate, extension, -1);
        X509_EXTENSION_free(extension);
    }
    // Signing comes last because the signature covers every field and extension set above.
    X509_sign(certificate, issuerKey != nullptr ? issuerKey : key, EVP_sha256());
    return certificate;
}
} // namespace

// The throwaway authority and the server's certificate signed by it.
struct LoopbackHttpServer::Tls
{
    SSL_CTX* context = nullptr;

    Tls(std::string& certificateFile, Security security)
    {
        constexpr long kDay = 3600L * 24;
        EVP_PKEY* authorityKey = EVP_EC_gen("P-256");
        X509* authority = MakeCertificate(authorityKey, nullptr, nullptr, "Loopback Test Authority", nullptr, -kDay * 10,
                                          kDay * 10, true);
        EVP_PKEY* key = EVP_EC_gen("P-256");
        // The expired certificate ran from three days ago until yesterday, the others from an hour
        // ago until tomorrow. Both periods lie within the authority's ten days either side, so
        // only the server's certificate is out of date.
        const bool expired = security == Security::TlsExpired;
        X509* certificate = MakeCertificate(key, X509_get_subject_name(authority), authorityKey, "Loopback Test",
                                            security == Security::TlsWrongHost ? "DNS:elsewhere.invalid" : "IP:127.0.0.1",
                                            expired ? -kDay * 3 : -3600, expired ? -kDay : kDay, false);

        // mkstemp replaces the placeholder in the string itself, so path then holds the real file
        // name.
        std::string path = TestTempPattern("orvan-loopback-ca");
        const int fd = mkstemp(path.data());
        if (fd < 0)
            throw std::runtime_error("loopback server: no certificate file");
        // The FILE takes over the descriptor, and fclose closes both. Only the authority's
        // certificate is written, for clients to trust; its key never leaves memory.
        std::FILE* file = fdopen(fd, "w");
        PEM_write_X509(file, authority);
        std::fclose(file);
        certificateFile = path;

        context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(context, certificate);
        SSL_CTX_use_PrivateKey(context, key);
        // The context holds its own references to the certificate and key, so the local ones can
        // be released.
        X509_free(certificate);
        X509_free(authority);
        EVP_PKEY_free(key);
        EVP_PKEY_free(authorityKey);
    }
    ~Tls() { SSL_CTX_free(context); }
};

// One accepted connection, plain or TLS.
class LoopbackHttpServer::Stream
{
public:
    // Takes ownership of the descriptor. A null context means a plain connection, which counts as
    // ready at once; otherwise the handshake runs here and blocks the serving thread until it
    // ends.
    Stream(int fd, SSL_CTX* context) : m_Fd(fd)
    {
        if (context == nullptr)
            return;
        m_Ssl = SSL_new(context);
        SSL_set_fd(m_Ssl, fd);
        m_Ok = SSL_accept(m_Ssl) == 1;
    }
    ~Stream()
    {
        if (m_Ssl != nullptr)
        {
            // OpenSSL forbids a shutdown after a failed handshake, so the close notice is sent
            // only if the handshake succeeded.
            if (m_Ok)
                SSL_shutdown(m_Ssl);
            // SSL_free leaves a descriptor given by SSL_set_fd open, so it is closed below for
            // both kinds of connection.
            SSL_free(m_Ssl);
        }
        ::close(m_Fd);
    }
    bool Ok() const { return m_Ok; }
    // Zero or a negative result means the peer closed or the read failed; callers treat both as
    // the end of the connection.
    long Read(char* buffer, std::size_t size)
    {
        if (m_Ssl != nullptr)
            return SSL_read(m_Ssl, buffer, int(size));
        return ::recv(m_Fd, buffer, size, 0);
    }
    // Repeats until everything is sent, since one call may take only part of it. False means the
    // connection can no longer be used.
    bool Write(const std::string& bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size())
        {
            const long n = m_Ssl != nullptr ? SSL_write(m_Ssl, bytes.data() + sent, int(bytes.size() - sent))
                                            : ::send(m_Fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += std::size_t(n);
        }
        return true;
    }

private:
    int m_Fd;
    SSL* m_Ssl = nullptr;
    bool m_Ok = true;
};

// Returns the first match. A missing header and one with an empty value both give an empty string.
std::string LoopbackHttpServer::Request::Header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (SameText(key, name))
            return value;
    return std::string();
}

LoopbackHttpServer::LoopbackHttpServer(Security security) : m_Security(security)
{
    // TLS writes to a client that already hung up must fail, not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    if (security != Security::Plain)
        m_Tls = std::make_unique<Tls>(m_CertificateFile, security);
    m_Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname then reads back for Url, so
    // several servers can run side by side.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (m_Listener < 0 || ::bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_Listener, 16) != 0 ||
        ::getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::pipe(m_StopPipe) != 0)
        throw std::runtime_error("loopback server: cannot listen");
    m_Port = ntohs(address.sin_port);
    // The thread starts last, because Serve uses the listener, the pipe and the TLS context
    // straight away.
    m_Thread = std::thread([this] { Serve(); });
}

// The thread may be waiting for a release or in poll, so shutdown signals both: the flag with the
// condition variable, and a byte in the pipe. The descriptors are closed only after the join, when
// nothing uses them any more. The join also waits for a read or write in progress, so clients
// should be finished by then.
LoopbackHttpServer::~LoopbackHttpServer()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Stopping = true;
    }
    m_Released.notify_all();
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(m_StopPipe[1], &byte, 1);
    m_Thread.join();
    ::close(m_Listener);
    ::close(m_StopPipe[0]);
    ::close(m_StopPipe[1]);
    if (!m_CertificateFile.empty())
        std::remove(m_CertificateFile.c_str());
}

// Setting a path again replaces its handler for later requests; a request already being handled
// keeps the copy it took.
void LoopbackHttpServer::Route(const std::string& path, Handler handler)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Routes[path] = std::move(handler);
}

std::string LoopbackHttpServer::Url(const std::string& path) const
{
    return std::string(m_Security != Security::Plain ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_Port) + path;
}

// Returns a copy made under the lock, so the caller can walk it while the server goes on
// recording.
std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Requests;
}

int LoopbackHttpServer::RequestCount(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Queries are ignored: "/a?x=1" counts for "/a". Without a question mark, find gives npos and
    // the whole target is compared.
    return int(std::count_if(m_Requests.begin(), m_Requests.end(), [&](const Request& request) {
        return request.target.substr(0, request.target.find('?')) == path;
    }));
}

// The flag stays set, so responses that would be held after this call go straight through.
void LoopbackHttpServer::ReleaseHeldBodies()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_BodiesReleased = true;
    }
    m_Released.notify_all();
}

LoopbackHttpServer::Handler LoopbackHttpServer::Redirect(int status, std::string location)
{
    // Status and location are captured by value, since the handler runs later on the server's
    // thread.
    return [status, location](const Request&) {
        Response response;
        response.status = status;
        response.headers = {{"Location", location}};
        return response;
    };
}

LoopbackHttpServer::Handler LoopbackHttpServer::BasicAuth(std::string user, std::string password, std::string body)
{
    // For user "a" and password "b" this is "Basic YTpi". The request's header must match it
    // exactly, and a missing header reads as empty and so never does.
    const std::string expected = "Basic " + Base64(user + ":" + password);
    return [expected, body](const Request& request) {
        Response response;
        if (request.Header("Authorization") == expected)
            response.body = body;
        else
        {
            response.status = 401;
            // The challenge tells the client which scheme to use when it tries again with
            // credentials.
            response.headers = {{"WWW-Authenticate", "Basic realm=\"loopback\""}};
            response.body = "unauthorized";
        }
        return response;
    };
}

void LoopbackHttpServer::Serve()
{
    for (;;)
    {
        // Waiting on the pipe as well as the listener lets the destructor end a wait that has no
        // timeout. The pipe is checked first, so a connection still queued at shutdown is not
        // served.
        pollfd fds[2] = {{m_Listener, POLLIN, 0}, {m_StopPipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents != 0)
            return;
        const int client = ::accept4(m_Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // The stream lives for one turn of the loop, and its destructor closes the connection
        // however ServeOne returns.
        Stream stream(client, m_Tls ? m_Tls->context : nullptr);
        if (stream.Ok())
            ServeOne(stream);
    }
}

void LoopbackHttpServer::ServeOne(Stream& stream)
{
    std::string data;
    std::size_t headEnd = std::string::npos;
    char buffer[8192];
    // The whole buffer is searched again after each read, because the blank line ending the head
    // may be split between two reads.
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos)
    {
        if (data.size() > kMaxHeadBytes)
        {
            stream.Write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        const long n = stream.Read(buffer, sizeof(buffer));
        if (n <= 0)
            return;
        data.append(buffer, std::size_t(n));
    }
    Request request;
    const std::string head = data.substr(0, headEnd);
    std::size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const std::size_t firstSpace = requestLine.find(' ');
    // With no first space, the addition wraps to 0 and this search fails too; the check below
    // covers both cases. For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, so the target is
    // the 6 characters from 4.
    const std::size_t secondSpace = requestLine.find(' ', firstSpace + 1);
    if (firstSpace == std::string::npos || secondSpace == std::string::npos)
        return;
    request.method = requestLine.substr(0, firstSpace);
    request.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    // The head was cut before its blank line, so the last header has no line end after it: find
    // then gives npos, the rest is taken as the line and the loop stops.
    while (lineEnd != std::string::npos)
    {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos)
            request.headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    }
    const std::string lengthText = request.Header("Content-Length");
    // A missing length means no body.
    const unsigned long long length = lengthText.empty() ? 0 : std::strtoull(lengthText.c_str(), nullptr, 10);
    if (length > kMaxBodyBytes)
    {
        stream.Write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    // The last read may have brought in part of the body along with the head; the loop fetches the
    // rest.
    request.body = data.substr(headEnd + 4);
    while (request.body.size() < length)
    {
        const long n = stream.Read(buffer, sizeof(buffer));
        if (n <= 0)
            return;
        request.body.append(buffer, std::size_t(n));
    }
    // Drops bytes beyond the declared length, so without a Content-Length the recorded body is
    // empty.
    request.body.resize(std::min<std::size_t>(request.body.size(), length));

    Handler handler;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Recorded before any reply goes out, so a client that has its response can already find
        // the request in Requests.
        m_Requests.push_back(request);
        const auto route = m_Routes.find(request.target.substr(0, request.target.find('?')));
        if (route != m_Routes.end())
            handler = route->second;
    }
    Response response;
    // Runs on a copy and without the lock, so a handler can itself call Route or Requests without
    // deadlocking.
    if (handler)
        response = handler(request);
    else
    {
        response.status = 404;
        response.body = "no such page";
    }
    // Sends nothing at all and keeps the connection open until release or shutdown; it then closes
    // without a reply.
    if (response.silent)
    {
        WaitForRelease();
        return;
    }
    // The full length is announced even when cutOffAfter stops the body early, so the client can
    // tell that the body is incomplete.
    const std::uint64_t bodyLength = response.generatedLength != 0 ? response.generatedLength : response.body.size();
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + Reason(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    if (response.chunked)
        out += "Transfer-Encoding: chunked\r\n";
    else
        out += "Content-Length: " + std::to_string(bodyLength) + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (stream.Write(out))
        WriteBody(stream, response);
}

void LoopbackHttpServer::WaitForRelease()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    // The predicate is tested before waiting, so a release that came earlier is not missed.
    m_Released.wait(lock, [this] { return m_BodiesReleased || m_Stopping; });
}

bool LoopbackHttpServer::WriteBody(Stream& stream, const Response& response)
{
    constexpr std::uint64_t kPiece = 64 * 1024;
    const std::uint64_t length = response.generatedLength != 0 ? response.generatedLength : response.body.size();
    const std::uint64_t end = std::min<std::uint64_t>(length, response.cutOffAfter);
    // The hold point never passes the cut-off: with length 100, cutOffAfter 60 and holdAfter 80,
    // both end and holdAt are 60.
    const std::uint64_t holdAt = response.holdBody ? std::min<std::uint64_t>(response.holdAfter, end) : end;
    std::string piece;
    const auto send = [&](std::uint64_t from, std::uint64_t to) {
        // The step is the size of the piece just sent, which is never zero because stop lies
        // beyond offset. A body of 150000 bytes goes out as 65536, 65536 and 18928.
        for (std::uint64_t offset = from; offset < to; offset += piece.size())
        {
            const std::uint64_t stop = std::min(to, offset + (response.tricklePiece != 0 ? response.tricklePiece : kPiece));
            // Trickled pieces are a millisecond apart, with no pause before the first of a range.
            if (response.tricklePiece != 0 && offset != from)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (response.generatedLength != 0)
            {
                piece.resize(std::size_t(stop - offset));
                // Each byte depends on its position in the whole body, so the content is the same
                // however it is split, and a large body is never held in memory at once.
                for (std::uint64_t i = offset; i < stop; ++i)
                    piece[std::size_t(i - offset)] = GeneratedBodyByte(i);
            }
            else
                piece.assign(response.body, std::size_t(offset), std::size_t(stop - offset));
            std::string framed = piece;
            if (response.chunked)
            {
                char size[32];
                // Chunk sizes are in hexadecimal: a full piece of 65536 bytes is headed "10000".
                std::snprintf(size, sizeof(size), "%zx\r\n", piece.size());
                framed = size + piece + "\r\n";
            }
            if (!stream.Write(framed))
                return false;
        }
        return true;
    };
    if (!send(0, holdAt))
        return false;
    if (response.holdBody)
    {
        // Shutdown also ends this wait, and the rest of the body is then sent as after a normal
        // release.
        WaitForRelease();
        if (!send(holdAt, end))
            return false;
    }
    // The zero-size chunk marks a complete body, so it is left out after a cut-off and the client
    // sees the transfer as broken. A planned cut-off still returns true.
    return !response.chunked || end != length || stream.Write("0\r\n\r\n");
}
