// Where nalvo-cli's answers go: written piece by piece with the bytes of the whole, an output
// that fails said so with status 2, a reader that goes away no fault, an answer of any length
// in bounded memory.
#include "apps/nalvo-cli/Output.h"
#include "base/StringOps.h"
#include "testing/NetworkChecks.h"
#include "testing/TestSupport.h"
#include "tests/apps/RunCli.h"
#include "trip/TripSearch.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testsupport::SameText;
using testsupport::U;

// What an answer prints, by its definition: UTF-8, "\r\n" as "\n", a final "\n" added.
std::string Printed(CStringView answer) {
    if (answer.empty()) {
        return {};
    }
    std::string utf8 = text::ToUtf8(answer);
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (!(utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n')) {
            out += utf8[i];
        }
    }
    return out.back() == '\n' ? out : out + "\n";
}

struct PieceCase {
    const char* name;
    CString answer;
};

void PrintTo(const PieceCase& c, std::ostream* os) {
    *os << c.name;
}

class AnswerInPieces : public ::testing::TestWithParam<PieceCase> {};

// Cut anywhere, even between "\r" and "\n" or inside a surrogate pair, the pieces print as the
// whole answer does.
TEST_P(AnswerInPieces, PrintAsTheWholeAnswer) {
    const CString& answer = GetParam().answer;
    for (std::size_t cut = 0; cut <= answer.size(); ++cut) {
        for (std::size_t second = cut; second <= answer.size(); ++second) {
            std::ostringstream out;
            cli::AnswerWriter writer(out);
            writer.Write(CStringView(answer).substr(0, cut));
            writer.Write(CStringView(answer).substr(cut, second - cut));
            writer.Write(CStringView(answer).substr(second));
            writer.Finish();
            ASSERT_EQ(out.str(), Printed(answer)) << "cut at " << cut << " and " << second;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Output, AnswerInPieces,
    ::testing::Values(PieceCase{"Empty", u""}, PieceCase{"NoFinalLineEnd", u"Tuyến: 5\r\nP,Q"},
                      PieceCase{"FinalLineEnd", u"A\r\nB\r\n"},
                      PieceCase{"LoneCarriageReturns", u"A\rB\r"},
                      PieceCase{"CarriageReturnsBeforeLineEnd", u"\r\r\nA\n"},
                      PieceCase{"SurrogatePair", u"A\U0001F68C\r\n"},
                      PieceCase{"UnpairedSurrogates", CString(u"A\xD83D\r\n\xDE8C\xD83D", 7)}),
    testsupport::CaseName());

// S -r-> a(r,1..n) -r-> M for r = 1..k, then M -(k+r)-> b(r,1..n) -> E: every boarding route
// meets every alighting one at M, k*k trips with a change, each about 14n characters long.
std::string MeetingCity(int k, int n) {
    std::string city;
    for (int r = 1; r <= k; ++r) {
        city += std::to_string(r) + "\tS";
        for (int i = 1; i <= n; ++i) {
            city += "-a" + std::to_string(r) + "_" + std::to_string(i);
        }
        city += "-M\n";
    }
    for (int r = 1; r <= k; ++r) {
        city += std::to_string(k + r) + "\tM";
        for (int i = 1; i <= n; ++i) {
            city += "-b" + std::to_string(r) + "_" + std::to_string(i);
        }
        city += "-E\n";
    }
    return city;
}

// The trip answer as the CLI streams it, against the core's whole text printed at once.
TEST(CliTrip, StreamsTheBytesOfTheWholeAnswer) {
    testsupport::TempDir dir;
    const std::string city = dir.Write("Meeting.txt", MeetingCity(6, 5));
    BUS::BusGraph graph;
    graph.LoadFiles({text::FromNativeBytes(city)});
    for (const auto& [from, to] : {std::pair{"S", "E"}, {"S", "M"}, {"a2_3", "b4_1"}}) {
        const CString whole = FindTwoRouteTrip(graph, ListStopRoutes(graph, U(from)),
                                               ListStopRoutes(graph, U(to)), U(from), U(to));
        const testsupport::ProgramResult r = clitest::RunCli({"--city", city, "trip", from, to});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(SameText(Printed(whole), r.out)) << from << " to " << to;
    }
}

// A stream buffer that takes nothing.
class RefusingBuffer : public std::streambuf {
protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

struct FailCase {
    const char* name;
    std::vector<std::string> args;
};

void PrintTo(const FailCase& c, std::ostream* os) {
    *os << c.name;
}

class OutputFails : public ::testing::TestWithParam<FailCase> {};

// Every command, its output refused: status 2 and one line that says so.
TEST_P(OutputFails, IsAFailure) {
    RefusingBuffer refusing;
    std::ostream out(&refusing);
    std::ostringstream err;
    EXPECT_EQ(cli::Run(GetParam().args, NALVO_CLI_FOLDER, out, err), 2);
    EXPECT_EQ(err.str(), "nalvo-cli: cannot write the output: the stream failed\n");
}

INSTANTIATE_TEST_SUITE_P(Output, OutputFails,
                         ::testing::Values(FailCase{"Help", {"--help"}},
                                           FailCase{"Version", {"--version"}},
                                           FailCase{"Cities", {"cities"}},
                                           FailCase{"Stops", {"--city", "HaNoi", "stops"}},
                                           FailCase{"Routes", {"--city", "HaNoi", "routes"}},
                                           FailCase{"Route", {"--city", "HaNoi", "route", "1"}},
                                           FailCase{"Find", {"--city", "HaNoi", "find", "ben xe"}},
                                           FailCase{"Check", {"--city", "HaNoi", "check"}}),
                         testsupport::CaseName());

// A stream buffer that breaks as it is written to.
class BreakingBuffer : public std::streambuf {
protected:
    int_type overflow(int_type) override { throw std::runtime_error("the buffer broke"); }
    std::streamsize xsputn(const char*, std::streamsize) override {
        throw std::runtime_error("the buffer broke");
    }
};

// Whatever a command throws ends it with one line and status 2: here the output's own
// exceptions, which the stream passes on.
TEST(Cli, AnExceptionIsOneLineAndStatusTwo) {
    BreakingBuffer breaking;
    std::ostream out(&breaking);
    out.exceptions(std::ios::badbit);
    std::ostringstream err;
    EXPECT_EQ(cli::Run({"--city", "HaNoi", "stops"}, NALVO_CLI_FOLDER, out, err), 2);
    EXPECT_EQ(err.str(), "nalvo-cli: the buffer broke\n");

    // A stream that throws its own failure is an output that failed.
    RefusingBuffer refusing;
    std::ostream refused(&refusing);
    refused.exceptions(std::ios::badbit);
    err.str("");
    EXPECT_EQ(cli::Run({"--city", "HaNoi", "routes"}, NALVO_CLI_FOLDER, refused, err), 2);
    EXPECT_EQ(err.str(), "nalvo-cli: cannot write the output: the stream failed\n");
}

// ---- The real program's standard output.

// Runs nalvo-cli with stdout on `stdoutFd` (closed here afterwards) and stderr in a file.
testsupport::ProgramResult RunWithStdout(const std::vector<std::string>& args, int stdoutFd,
                                         const fs::path& scratch) {
    // The program inherits the descriptor as its standard output through a shell redirection.
    std::string script = "exec \"$0\" \"$@\" 1>&" + std::to_string(stdoutFd);
    std::vector<std::string> argv = {"-c", script, NALVO_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    testsupport::ProgramResult r = testsupport::RunProgram("/bin/sh", argv, scratch);
    ::close(stdoutFd);
    return r;
}

class StandardOutput : public ::testing::TestWithParam<FailCase> {};

TEST_P(StandardOutput, OnAFullDeviceIsAFailure) {
    testsupport::TempDir dir;
    const int full = ::open("/dev/full", O_WRONLY);
    if (full < 0) {
        GTEST_SKIP() << "no /dev/full here";
    }
    const testsupport::ProgramResult r = RunWithStdout(GetParam().args, full, dir.Path());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "nalvo-cli: cannot write the output: No space left on device\n");
}

TEST_P(StandardOutput, WithoutAReaderIsQuietAndNoFault) {
    testsupport::TempDir dir;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]); // nobody reads: every write is EPIPE
    const testsupport::ProgramResult r = RunWithStdout(GetParam().args, fds[1], dir.Path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Output, StandardOutput,
    ::testing::Values(FailCase{"Version", {"--version"}}, FailCase{"Cities", {"cities"}},
                      FailCase{"Stops", {"--city", "HaNoi", "stops"}},
                      FailCase{"Routes", {"--city", "HaNoi", "routes"}},
                      FailCase{"Trip", {"--city", "HaNoi", "trip", "Bến xe Gia Lâm", "Kim Bài"}}),
    testsupport::CaseName());

// 14,400 trips with a change, 60 MB of answer, under a 256 MB address space: the answer is
// written as it is found, exactly as the whole text would print.
TEST(CliTrip, AnAnswerLargerThanMemoryIsWrittenWhole) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer reserves more address space than the limit allows";
#endif
    constexpr int k = 120;
    constexpr int n = 300;
    testsupport::TempDir dir;
    const std::string city = dir.Write("Meeting.txt", MeetingCity(k, n));
    const std::string answer = (dir.Path() / "answer").string();
    const testsupport::ProgramResult r = testsupport::RunProgram(
        "/bin/sh",
        {"-c", "ulimit -v 262144; out=\"$1\"; shift; exec \"$@\" > \"$out\"", "sh", answer,
         NALVO_CLI, "--city", city, "trip", "S", "E"},
        dir.Path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Compared trip by trip, so that the test holds no more of it than the program does.
    std::ifstream in(answer, std::ios::binary);
    std::string expected;
    std::string got;
    for (int a = 1; a <= k; ++a) {
        for (int b = 1; b <= k; ++b) {
            expected = "Lộ trình:\nTuyến: " + std::to_string(a) + "\nS";
            for (int i = 1; i <= n; ++i) {
                expected += ",a" + std::to_string(a) + "_" + std::to_string(i);
            }
            expected += ",M\nChuyển tuyến: " + std::to_string(k + b) + "\nM";
            for (int i = 1; i <= n; ++i) {
                expected += ",b" + std::to_string(b) + "_" + std::to_string(i);
            }
            expected += ",E\n";
            got.resize(expected.size());
            in.read(got.data(), static_cast<std::streamsize>(got.size()));
            ASSERT_EQ(got, expected) << "trip " << a << " to " << k + b;
        }
    }
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof()) << "more than the trips";
}

} // namespace
