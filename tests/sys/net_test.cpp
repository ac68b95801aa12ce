/*
 * Tests the HTTPS transfer calls of sys/net (stat, download, fetch and request) against a local
 * HTTPS server that keeps its files in a temporary directory. Most calls get their Options from
 * trusting(), which points the CA bundle at that server's own CA and widens both time-outs, so
 * only the cases built to fail do fail. A failure is judged by the Failure kind that NetError
 * carries, read out through failure_of. The cases cover the remote size and time, progress
 * reports, the mode of the downloaded file, certificate and host checks, refused addresses, and
 * round trips of method, headers and body.
 */
#include "sys/net.h"

#include "tests/sys/helpers.h"
#include "tests/sys/https_server.h"
#include "tests/waits.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace torva::sys::testing {
namespace {

namespace net = torva::sys::net;

// Options that trust only the given server's CA file; both time-outs are set to kOnALoadedMachine,
// so a slow machine does not turn a good transfer into a Connect failure.
net::Options trusting(const torva::testing::HttpsServer& s) {
    net::Options o;
    o.ca_bundle = s.ca().string();
    o.connect_timeout = torva::testing::kOnALoadedMachine;
    o.total_timeout = torva::testing::kOnALoadedMachine;
    return o;
}

// Runs f and returns the Failure kind of the NetError it throws; if f returns normally the test is
// marked failed and Transfer is returned only so the caller still gets a value. Exceptions of
// other types are not caught here.
net::Failure failure_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const net::NetError& e) {
        return e.failure();
    }
    ADD_FAILURE() << "no error";
    return net::Failure::Transfer;
}

TEST(Net, DownloadOverHttpsWithProgressIntoANewFileThatIsNotExecutable) {
    TempDir t;
    torva::testing::HttpsServer server(t.path());
    std::string body(300000, 'x');
    // i % 251 gives a repeating byte pattern, so byte 251 is 0 again; a chunk that is dropped or
    // lands at the wrong place changes the content and fails the comparison.
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i % 251);
    // Served with modification time 1765000000, which stat must then report as modified.
    server.put("/pliki/TORVA2024.EXE", {body, 1765000000});
    net::Options o = trusting(server);

    net::RemoteFile f = net::stat(server.url("/pliki/TORVA2024.EXE"), o);
    EXPECT_EQ(f.size, body.size());
    EXPECT_EQ(f.modified, std::time_t{1765000000});

    std::uint64_t last_done = 0, last_total = 0;
    // The callback gets bytes done and bytes in total; only the last call is kept, and after a
    // whole download both must equal the body size.
    net::download(server.url("/pliki/TORVA2024.EXE"), t / "TORVA2024.EXE", o, [&](std::uint64_t d, std::uint64_t n) {
        last_done = d;
        last_total = n;
    });
    EXPECT_EQ(read_file(t / "TORVA2024.EXE"), body);
    EXPECT_EQ(last_done, body.size());
    EXPECT_EQ(last_total, body.size());
    struct stat st;
    ASSERT_EQ(::stat((t / "TORVA2024.EXE").c_str(), &st), 0);
    // 0111 masks the three execute bits; the new file must have none of them.
    EXPECT_EQ(st.st_mode & 0111, 0u);
    EXPECT_EQ(net::fetch(server.url("/pliki/TORVA2024.EXE"), o), body);
}

TEST(Net, CertificateAndHostAreAlwaysCheckedAndPlainAddressesRefused) {
    TempDir t;
    torva::testing::HttpsServer server(t.path());
    server.put("/a", {"a", 1});
    std::filesystem::create_directory(t / "other");
    // A second server in its own directory whose certificate is made for other.invalid, used to
    // check that the host name is compared with the certificate.
    torva::testing::HttpsServer wrong_host(t / "other", "other.invalid");
    wrong_host.put("/a", {"a", 1});
    // An existing file at the download target shows that a failed download leaves it unchanged.
    write_file(t / "OLD", "old");

    net::Options system_ca;  // the system's list does not know the test CA
    // Only the connect time-out is set here; the total time-out keeps its default.
    system_ca.connect_timeout = torva::testing::kOnALoadedMachine;
    struct Case {
        const char* name;
        std::function<void()> call;
        net::Failure expected;
    } cases[] = {
        {"unknown CA", [&] { net::stat(server.url("/a"), system_ca); }, net::Failure::Connect},
        {"name not in the certificate", [&] { net::stat(wrong_host.url("/a"), trusting(wrong_host)); }, net::Failure::Connect},
        {"plain http", [&] { net::stat("http://127.0.0.1:1/a", trusting(server)); }, net::Failure::Refused},
        {"no scheme", [&] { net::stat("127.0.0.1/a", trusting(server)); }, net::Failure::Refused},
        {"missing file", [&] { net::download(server.url("/none"), t / "OLD", trusting(server)); }, net::Failure::NotFound},
        {"nobody listens", [&] { net::stat("https://127.0.0.1:1/a", trusting(server)); }, net::Failure::Connect},
    };
    // Each case is tagged with its name, so a mismatch shows which call gave the wrong failure.
    for (const Case& c : cases) EXPECT_EQ(failure_of(c.call), c.expected) << c.name;
    EXPECT_EQ(read_file(t / "OLD"), "old");
    std::size_t files = 0;
    // rfind with position 0 matches only names that begin with ".OLD", which is the prefix counted
    // here next to the target.
    for (auto& e : std::filesystem::directory_iterator(t.path()))
        if (e.path().filename().string().rfind(".OLD", 0) == 0) ++files;
    EXPECT_EQ(files, 0u);  // no part of a download left behind
}

// A request carries its method, headers and body, and gets the status and
// body back whatever the status; TLS checks and time-outs hold as for every
// transfer.
TEST(Net, RequestWithMethodHeadersAndBody) {
    TempDir t;
    torva::testing::HttpsServer server(t.path());
    // The handler echoes the method, the content-type and sessiontoken headers and the body,
    // joined by "|". It answers 201 for anything but GET.
    server.handle([](const sim::HttpRequest& r) -> std::optional<sim::HttpAnswer> {
        return sim::HttpAnswer{r.method == "GET" ? 200 : 201,
                               r.method + "|" + r.header("content-type") + "|" + r.header("sessiontoken") + "|" + r.body,
                               "application/json"};
    });
    net::Options o = trusting(server);
    struct {
        const char* method;
        std::string body;
        long status;
    } cases[] = {{"POST", "{\"a\": 1}", 201}, {"PUT", std::string("x\0y", 3), 201}, {"GET", "", 200}};
    for (const auto& c : cases) {
        net::Request r;
        r.method = c.method;
        r.headers = {{"Content-Type", "application/json"}, {"SessionToken", "abc"}};
        r.body = c.body;
        const net::Response a = net::request(server.url("/api/x?PageSize=10"), r, o);
        EXPECT_EQ(a.status, c.status) << c.method;
        // For GET the expected echo has an empty body part.
        EXPECT_EQ(a.body, std::string(c.method) + "|application/json|abc|" + (std::string(c.method) == "GET" ? "" : c.body));
    }
    const auto rec = server.recorded();
    // One recorded request per case, so three in all.
    ASSERT_EQ(rec.size(), 3u);
    EXPECT_EQ(rec[0].query("PageSize"), "10");
    EXPECT_FALSE(rec[0].has_header("expect"));

    // An error status is an answer, not a failure.
    server.handle([](const sim::HttpRequest&) { return sim::HttpAnswer{400, "{\"exception\": 1}"}; });
    // A default Request still gets an answer, and status 400 is returned rather than thrown.
    EXPECT_EQ(net::request(server.url("/x"), {}, o).status, 400);

    // No CA to trust, a header that would split the request, a silent server.
    EXPECT_EQ(failure_of([&] { net::request(server.url("/x"), {}, net::Options{}); }), net::Failure::Connect);
    net::Request zly;
    // The header value holds CR LF, which would start a new header line.
    zly.headers = {{"X", "a\r\nInjected: 1"}};
    EXPECT_EQ(failure_of([&] { net::request(server.url("/x"), zly, o); }), net::Failure::Refused);
    server.handle([](const sim::HttpRequest&) {
        // The answer comes 1500 ms late, which is more than the 500 ms total time-out set next;
        // the time-out shows up as Connect.
        return sim::HttpAnswer{200, "late", "text/plain", std::chrono::milliseconds(1500)};
    });
    o.total_timeout = std::chrono::milliseconds(500);
    EXPECT_EQ(failure_of([&] { net::request(server.url("/x"), {}, o); }), net::Failure::Connect);
    // With refuse(true) the server turns connections away. Fresh trusting options bring back the
    // long time-outs, so Connect here does not come from the 500 ms limit.
    server.refuse(true);
    EXPECT_EQ(failure_of([&] { net::request(server.url("/x"), {}, trusting(server)); }), net::Failure::Connect);
}

}  // namespace
}  // namespace torva::sys::testing
