// The man pages under man/ keep up with the programs: every long option and every command that a
// program's --help shows is in its page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/programs.h"
#include "support/temp_dir.h"

namespace {

struct HelpItems {
  std::set<std::string> longOptions;  // "--port"
  std::set<std::string> commands;     // "write-chunks"
};

bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The names an entry of a help starts with at from: its first word, and each next word while
// the one before ends in a comma (Qt writes "-h, --help" where CLI11 writes "-h,--help").
std::string EntryNames(const std::string& line, size_t from) {
  size_t end = line.find_first_of(" \t", from);
  while (end != std::string::npos && line[end - 1] == ',') {
    const size_t next = line.find_first_not_of(" \t", end);
    if (next == std::string::npos) {
      break;
    }
    end = line.find_first_of(" \t", next);
  }
  return end == std::string::npos ? line.substr(from) : line.substr(from, end - from);
}

// Reads a help text laid out as CLI11 and Qt lay it out: unindented headings ("Options:",
// "Faults:", "SUBCOMMANDS:"), under each, entries at one indent and their wrapped descriptions
// deeper. An entry's names are an option's ("-h,--help", "-v, --version", "--baud",
// "--no-quiet-reset{false}") or, under a subcommands heading, a command. Help without headings
// (stbimage's) reads the same way.
HelpItems ParseHelp(const std::string& help) {
  HelpItems items;
  std::istringstream lines(help);
  std::string line;
  bool underCommands = false;
  size_t entryIndent = 0;  // 0: the section has no entry yet
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    const size_t indent = line.find_first_not_of(" \t");
    if (indent == std::string::npos || indent == 0) {
      if (indent == 0) {
        underCommands = Lower(line).starts_with("subcommands");
      }
      entryIndent = 0;
      continue;
    }
    if (entryIndent == 0) {
      entryIndent = indent;
    }
    if (indent != entryIndent) {
      continue;
    }
    const std::string first = EntryNames(line, indent);
    if (underCommands) {
      items.commands.insert(first);
      continue;
    }
    if (first[0] != '-') {
      continue;
    }
    for (size_t at = first.find("--"); at != std::string::npos; at = first.find("--", at + 2)) {
      size_t end = at + 2;
      while (end < first.size() && IsNameChar(first[end])) {
        ++end;
      }
      if (end > at + 2) {
        items.longOptions.insert(first.substr(at, end - at));
      }
    }
  }
  return items;
}

// A page's roff as plain text: "\-" as "-", font changes (\fB, \fI, \fR, \fP, \f(CW) dropped.
std::string PlainText(const std::string& roff) {
  std::string text;
  for (size_t i = 0; i < roff.size(); ++i) {
    if (roff[i] == '\\' && i + 1 < roff.size()) {
      if (roff[i + 1] == '-') {
        text += '-';
        ++i;
        continue;
      }
      if (roff[i + 1] == 'f') {
        i += (i + 2 < roff.size() && roff[i + 2] == '(') ? 4 : 2;
        continue;
      }
    }
    text += roff[i];
  }
  return text;
}

// Whether text holds name as a whole word: "--port" is not in "--ports".
bool Mentions(const std::string& text, const std::string& name) {
  for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    const size_t end = at + name.size();
    if ((at == 0 || !IsNameChar(text[at - 1])) && (end == text.size() || !IsNameChar(text[end]))) {
      return true;
    }
  }
  return false;
}

// Whether the page has an entry (the tag line of a .TP) that starts with the command: command
// names are everyday words ("info", "dump") that any page mentions somewhere.
bool HasEntry(const std::string& text, const std::string& command) {
  std::istringstream lines(text);
  std::string line;
  bool tagNext = false;
  while (std::getline(lines, line)) {
    if (tagNext) {
      std::string tag = line;
      if (tag.starts_with(".")) {  // ".B info", ".BI write \" IMAGE\""
        const size_t space = tag.find(' ');
        tag = space == std::string::npos ? "" : tag.substr(space + 1);
      }
      tag.erase(0, tag.find_first_not_of(" \""));
      if (tag.starts_with(command) &&
          (tag.size() == command.size() || !IsNameChar(tag[command.size()]))) {
        return true;
      }
    }
    tagNext = line.starts_with(".TP");
  }
  return false;
}

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string Joined(const std::vector<std::string>& words) {
  std::string joined;
  for (const std::string& word : words) {
    joined += (joined.empty() ? "" : " ") + word;
  }
  return joined;
}

struct ManPageCase {
  const char* program;  // in the build tree
  const char* page;     // in man/
  // Each: the arguments of one help; every command a help shows needs its own here.
  std::vector<std::vector<std::string>> helps;
};

const ManPageCase kCases[] = {
    {"src/app/stbflash", "stbflash.1", {{"--help"}}},
    {"src/cli/stbflash-cli",
     "stbflash-cli.1",
     {{"--help"},
      {"info", "--help"},
      {"write", "--help"},
      {"write-chunks", "--help"},
      {"restore", "--help"},
      {"dump", "--help"},
      {"image-info", "--help"},
      {"ports", "--help"},
      {"doctor", "--help"}}},
    {"sim/stbsim", "stbsim.1", {{"--help"}}},
    {"sim/stbimage", "stbimage.1", {{"--help"}}},
};

// Names a failing case by its page.
void PrintTo(const ManPageCase& c, std::ostream* out) {
  *out << c.page;
}

class ManPageTest : public testing::TestWithParam<ManPageCase> {};

TEST_P(ManPageTest, HoldsEveryOptionAndCommandOfTheHelp) {
  // The programs' output files of one case must not meet another's, run at the same time.
  const test_support::TempWorkDir dir;
  const ManPageCase& c = GetParam();
  const std::string program = test_support::BuiltProgram(c.program).filename().string();
  const std::string roff = ReadText(std::string(STBFLASH_MAN_DIR) + "/" + c.page);
  ASSERT_FALSE(roff.empty()) << c.page << " is missing or empty in " << STBFLASH_MAN_DIR;
  const std::string page = PlainText(roff);

  for (const std::vector<std::string>& args : c.helps) {
    const std::string shown = "`" + program + " " + Joined(args) + "`";
    SCOPED_TRACE(shown);
    const test_support::Finished help =
        test_support::RunProgram(test_support::BuiltProgram(c.program), args);
    ASSERT_EQ(help.status, 0) << help.err;
    const HelpItems items = ParseHelp(help.out + help.err);
    EXPECT_FALSE(items.longOptions.empty()) << "no option found in the output of " << shown << ":\n"
                                            << help.out;
    for (const std::string& option : items.longOptions) {
      EXPECT_TRUE(Mentions(page, option))
          << c.page << " lacks the option " << option << " that " << shown << " shows";
    }
    for (const std::string& command : items.commands) {
      EXPECT_TRUE(HasEntry(page, command)) << c.page << " has no entry (.TP) for the command "
                                           << command << " that " << shown << " shows";
      std::vector<std::string> commandHelp(args.begin(), args.end() - 1);
      commandHelp.insert(commandHelp.end(), {command, "--help"});
      EXPECT_NE(std::find(c.helps.begin(), c.helps.end(), commandHelp), c.helps.end())
          << "the table of this test lacks the help {" << Joined(commandHelp) << "} of " << program;
    }
  }
}

// "stbflash-cli.1" as "stbflash_cli_1".
std::string PageName(const testing::TestParamInfo<ManPageCase>& param) {
  std::string name = param.param.page;
  std::replace_if(
      name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) == 0; }, '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(ManPage, ManPageTest, testing::ValuesIn(kCases), PageName);

// The readers themselves, on a help and a page where an omission hides behind a longer name.
TEST(ManPageReading, FindsOptionsAndCommandsAndTellsLongerNamesApart) {
  const HelpItems items = ParseHelp(
      "Usage: tool [OPTIONS] SUBCOMMAND\n\nOptions:\n"
      "  -h,--help                   Print this help message and exit\n"
      "  --parity TEXT:{none,even}=even\n"
      "                              --wrapped text, not an option\n"
      "  --no-quiet{false}           a flag\n  -v, --version  Displays version information.\n"
      "  -x,           a short option alone\n\nFaults:\n  --silent  quiet\n\n"
      "SUBCOMMANDS:\n  write                       write\n"
      "                              wrapped description\n  write-chunks  chunks\n");
  EXPECT_EQ(items.longOptions,
            (std::set<std::string>{"--help", "--parity", "--no-quiet", "--version", "--silent"}));
  EXPECT_EQ(items.commands, (std::set<std::string>{"write", "write-chunks"}));

  const std::string page = PlainText(
      ".TP\n.BR \\-\\-ports \" \" \\fILIST\\fR\nx \\fB\\-\\-help\\fR y\n"
      ".TP\n.BI write\\-chunks \" FILE\"\nwrite an image\n");
  EXPECT_TRUE(Mentions(page, "--help"));
  EXPECT_TRUE(Mentions(page, "--ports"));
  EXPECT_FALSE(Mentions(page, "--port"));
  EXPECT_TRUE(HasEntry(page, "write-chunks"));
  EXPECT_FALSE(HasEntry(page, "write"));
}

}  // namespace
