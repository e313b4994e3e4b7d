// Which launch arguments reach GApplication's option parser.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/app.hpp"

namespace noravel {
namespace {

using Args = std::vector<std::string>;

struct ArgsCase {
    const char* name;
    Args given;
    Args parsed;
};

void PrintTo(const ArgsCase& c, std::ostream* os) { *os << c.name; }

class KnownArguments : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(KnownArguments, KeepOnlyOurOptionsAsWritten) { EXPECT_EQ(known_arguments(GetParam().given), GetParam().parsed); }

INSTANTIATE_TEST_SUITE_P(
    Launches, KnownArguments,
    ::testing::Values(
        ArgsCase{"none", {"noravel"}, {"noravel"}},
        ArgsCase{"ours", {"noravel", "--hidden", "--automation"}, {"noravel", "--hidden", "--automation"}},
        ArgsCase{
            "help_and_version", {"noravel", "--help", "-h", "--version"}, {"noravel", "--help", "-h", "--version"}},
        ArgsCase{"look_alikes", {"noravel", "--hidden=1", "--HIDDEN", "-hidden", "hidden"}, {"noravel"}},
        ArgsCase{"strangers", {"noravel", "anything", "--else", "--hidden"}, {"noravel", "--hidden"}},
        ArgsCase{"log_file",
                 {"noravel", "--log-file", "/tmp/a b.log", "stray", "--log-file=/tmp/c.log", "--hidden"},
                 {"noravel", "--log-file", "/tmp/a b.log", "--log-file=/tmp/c.log", "--hidden"}},
        ArgsCase{"log_file_look_alikes", {"noravel", "--log-files", "x", "--LOG-FILE=y"}, {"noravel"}},
        ArgsCase{"empty", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace noravel
