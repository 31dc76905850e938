// The texts of the command line that need no port: JSON lines, bench file names and CSV rows,
// job files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/bench/bench_text.h"
#include "cli/bench/board.h"
#include "cli/output/json.h"
#include "cli/output/ports_report.h"
#include "cli/output/terminal_text.h"
#include "cli/system/job_file.h"
#include "support/temp_dir.h"

namespace {

// U+FFFD as UTF-8.
const std::string kBad = "\xEF\xBF\xBD";

// Shown in SCOPED_TRACE so that a failing case names its bytes.
std::string Hex(std::string_view bytes) {
  // Each byte becomes two upper-case hex digits followed by a space. Casting to unsigned char
  // keeps bytes of 0x80 and up from going negative before the shift.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
    hex += ' ';
  }
  return hex;
}

// ---- JsonString ----

struct JsonCase {
  // A string_view lets a case hold an embedded NUL, which the sv literals below pass through
  // whole.
  std::string_view text;
  std::string json;
};

void ExpectJson(const std::vector<JsonCase>& cases) {
  for (const JsonCase& c : cases) {
    SCOPED_TRACE(Hex(c.text));
    EXPECT_EQ(cli::JsonString(c.text), c.json);
  }
}

TEST(JsonStringTest, QuotesAndEscapesWhatJsonRequires) {
  using namespace std::string_view_literals;
  ExpectJson({
      {"", "\"\""},
      {"plain text 123", "\"plain text 123\""},
      {"say \"hi\"", R"("say \"hi\"")"},
      {R"(C:\dir\file)", R"("C:\\dir\\file")"},
      {"/dev/ttyUSB0", "\"/dev/ttyUSB0\""},
      {"a\nb\rc\td", R"("a\nb\rc\td")"},
      {"\x01", R"("\u0001")"},
      {"\b\f", R"("\u0008\u000c")"},
      {"\x1F", R"("\u001f")"},
      {"\x7F", R"("\u007f")"},
      {"\x20~", "\" ~\""},
      {"a\0b"sv, R"("a\u0000b")"},
      {"\0"sv, R"("\u0000")"},
      // Multi-byte sequences between escapes stay whole.
      {"a\xC3\xA9\"\xE2\x82\xAC\n", "\"a\xC3\xA9\\\"\xE2\x82\xAC\\n\""},
  });
}

TEST(JsonStringTest, KeepsWellFormedUtf8AsItIs) {
  // Each sequence and the edges of the ranges the lead bytes allow.
  for (const std::string_view text : {
           "caf\xC3\xA9",       // é, 2 bytes
           "\xE2\x82\xAC 5",    // €, 3 bytes
           "\xF0\x9F\x98\x80",  // U+1F600, 4 bytes
           "\xC2\x80",          // U+0080, the smallest of 2 bytes
           "\xDF\xBF",          // U+07FF
           "\xE0\xA0\x80",      // U+0800, the smallest of 3 bytes
           "\xED\x9F\xBF",      // U+D7FF, just below the surrogates
           "\xEE\x80\x80",      // U+E000, just above them
           "\xEF\xBF\xBF",      // U+FFFF
           "\xF0\x90\x80\x80",  // U+10000, the smallest of 4 bytes
           "\xF4\x8F\xBF\xBF",  // U+10FFFF, the largest code point
           "\xEF\xBF\xBD",      // U+FFFD itself
       }) {
    SCOPED_TRACE(Hex(text));
    // The expected JSON is the text unchanged between two quotes: well-formed UTF-8 needs no
    // escaping.
    std::string quoted = "\"";
    quoted += text;
    quoted += '"';
    EXPECT_EQ(cli::JsonString(text), quoted);
  }
}

TEST(JsonStringTest, ReplacesEachByteOutsideUtf8) {
  // Every byte that starts no well-formed sequence becomes one U+FFFD; what follows is read
  // afresh, so a sequence cut short costs one U+FFFD per byte and the text after it survives.
  ExpectJson({
      {"\x80", "\"" + kBad + "\""},  // lone continuation byte
      {"a\xBF"
       "b",
       "\"a" + kBad + "b\""},                              // another in the middle
      {"\xC3", "\"" + kBad + "\""},                        // 2-byte lead at the end
      {"ok\xE2\x82", "\"ok" + kBad + kBad + "\""},         // 3-byte sequence cut at the end
      {"\xF0\x9F\x98", "\"" + kBad + kBad + kBad + "\""},  // 4-byte sequence cut at the end
      {"\xE2\x82"
       "A",
       "\"" + kBad + kBad + "A\""},                        // cut by an ASCII byte
      {"\xC3\xC3\xA9", "\"" + kBad + "\xC3\xA9\""},        // lead followed by a new sequence
      {"\xC0\xAF", "\"" + kBad + kBad + "\""},             // overlong '/'
      {"\xC1\xBF", "\"" + kBad + kBad + "\""},             // overlong U+007F
      {"\xE0\x80\xAF", "\"" + kBad + kBad + kBad + "\""},  // overlong 3-byte '/'
      {"\xE0\x9F\xBF", "\"" + kBad + kBad + kBad + "\""},  // overlong U+07FF
      {"\xF0\x8F\xBF\xBF", "\"" + kBad + kBad + kBad + kBad + "\""},  // overlong U+FFFF
      {"\xED\xA0\x80", "\"" + kBad + kBad + kBad + "\""},             // surrogate U+D800
      {"\xED\xBF\xBF", "\"" + kBad + kBad + kBad + "\""},             // surrogate U+DFFF
      {"\xF4\x90\x80\x80", "\"" + kBad + kBad + kBad + kBad + "\""},  // above U+10FFFF
      {"\xE2\x28\xA1", "\"" + kBad + "(" + kBad + "\""},              // bad second byte
      {"\xF0\x9F\x28\x80", "\"" + kBad + kBad + "(" + kBad + "\""},   // bad third byte
  });
  // F5..FF lead nothing, even before three continuation bytes.
  for (int byte = 0xF5; byte <= 0xFF; ++byte) {
    // 'x' and 'y' check that the bytes on either side survive. The lead byte and each of the three
    // continuation bytes turn into one U+FFFD each, four in all.
    const std::string text{'x', static_cast<char>(byte), '\x80', '\x80', '\x80', 'y'};
    SCOPED_TRACE(Hex(text));
    EXPECT_EQ(cli::JsonString(text), "\"x" + kBad + kBad + kBad + kBad + "y\"");
  }
}

// ---- JsonObject, JsonArray, JsonEvent ----

TEST(JsonObjectTest, KeepsFieldsInTheirOrderWithCommasBetween) {
  // An object with no fields is just the braces.
  EXPECT_EQ(cli::JsonObject().Text(), "{}");
  EXPECT_EQ(cli::JsonObject().AddNull("only").Text(), R"({"only":null})");

  // Fields come out in the order they were added, with commas only between them. Keys are escaped
  // like values, and AddRaw puts its text in without escaping.
  const std::string text = cli::JsonObject()
                               .AddString("name", "box \"1\"")
                               .AddBool("ok", true)
                               .AddBool("failed", false)
                               .AddNull("error")
                               .AddRaw("list", "[1,2]")
                               .AddNumber("count", 3)
                               .AddString("a\"key", "")
                               .Text();
  EXPECT_EQ(text, R"({"name":"box \"1\"","ok":true,"failed":false,"error":null,"list":[1,2],)"
                  R"("count":3,"a\"key":""})");
}

TEST(JsonObjectTest, WritesNumbersOfEveryWidth) {
  // int8_t and uint8_t come out as numbers, not characters: -5 and 200. The int64 minimum and the
  // uint64 maximum come out whole.
  const std::string text = cli::JsonObject()
                               .AddNumber("negative", -42)
                               .AddNumber("min64", std::numeric_limits<int64_t>::min())
                               .AddNumber("max64", std::numeric_limits<uint64_t>::max())
                               .AddNumber("byte", uint8_t{200})
                               .AddNumber("small", int8_t{-5})
                               .AddNumber("zero", size_t{0})
                               .Text();
  EXPECT_EQ(text, R"({"negative":-42,"min64":-9223372036854775808,"max64":18446744073709551615,)"
                  R"("byte":200,"small":-5,"zero":0})");
}

TEST(JsonObjectTest, AddFixedRoundsToTheGivenDecimals) {
  struct Case {
    double value;
    int decimals;
    std::string json;
  };
  // Decimals are fixed, so 1.5 with 3 gives 1.500. 2/3 with 2 rounds to 0.67, 3.7 with 0 rounds to
  // 4, and infinity and NaN become null.
  for (const Case& c : std::vector<Case>{
           {1.5, 3, "1.500"},
           {2.0 / 3.0, 2, "0.67"},
           {-12.3456, 1, "-12.3"},
           {3.7, 0, "4"},
           {0.0, 3, "0.000"},
           {123456789.125, 3, "123456789.125"},
           // JSON has no infinity and no NaN.
           {std::numeric_limits<double>::infinity(), 3, "null"},
           {std::numeric_limits<double>::quiet_NaN(), 3, "null"},
       }) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(cli::JsonObject().AddFixed("s", c.value, c.decimals).Text(),
              R"({"s":)" + c.json + "}");
  }
}

TEST(JsonArrayTest, JoinsItsItemsInOrder) {
  // Add takes text that is already JSON: "1" is the number 1. A string must go through JsonString
  // first.
  EXPECT_EQ(cli::JsonArray().Text(), "[]");
  EXPECT_EQ(cli::JsonArray().Add("1").Text(), "[1]");
  EXPECT_EQ(cli::JsonArray()
                .Add(cli::JsonString("a"))
                .Add(cli::JsonObject().AddBool("x", true).Text())
                .Add("[]")
                .Add("null")
                .Text(),
            R"(["a",{"x":true},[],null])");
}

TEST(JsonEventTest, StartsWithSchemaEventAndPort) {
  // Every event line starts with schema 1, the same value the bench tests' JsonLines checks on
  // every line.
  EXPECT_EQ(cli::kJsonSchema, 1);
  // A null port pointer gives "port":null, as for image-info, which runs without a port.
  EXPECT_EQ(cli::JsonEvent("start", nullptr).Text(), R"({"schema":1,"event":"start","port":null})");

  const std::string port = "/dev/ttyUSB0";
  // Fields added after the event come after the three fixed ones.
  EXPECT_EQ(cli::JsonEvent("result", &port).AddNumber("box", 2).Text(),
            R"({"schema":1,"event":"result","port":"/dev/ttyUSB0","box":2})");

  // A port's name is a string like any other: escaped, and U+FFFD for what is not UTF-8.
  const std::string odd = "C:\\\xFF\"";
  EXPECT_EQ(cli::JsonEvent("end", &odd).Text(),
            R"({"schema":1,"event":"end","port":"C:\\)" + kBad + R"(\""})");
}

// ---- PortFileNames, PortErrorLogName, ExpandFilePattern ----

bool OnlyFileNameCharacters(const std::string& name) {
  // Only ASCII letters, digits, '-' and '_'. A dot is not allowed either, so no file name made
  // from a port can be "." or "..".
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
}

TEST(EscapedTest, ShowsControlBytesAndBytesOutsideUtf8AsHex) {
  struct Case {
    std::string text;
    std::string kept;
    std::string shown;
  };
  // Control bytes (C0, DEL and C1) and bytes outside well-formed UTF-8 show as \xHH in upper case.
  // Bytes listed in kept stay raw, so in the fifth case \n and \t pass but \r is still shown. The
  // std::string with length 9 keeps the NUL.
  const std::vector<Case> cases = {
      {"kernel V1.2 ~", "", "kernel V1.2 ~"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xBA", "",
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xBA"},
      {std::string("a\0b\x1b[2J\x07\x7f", 9), "", "a\\x00b\\x1B[2J\\x07\\x7F"},
      {"line\n\tcell\r", "", "line\\x0A\\x09cell\\x0D"},
      {"line\n\tcell\r", "\n\t", "line\n\tcell\\x0D"},
      {"\xC2\x9B"
       "2J",
       "", "\\xC2\\x9B2J"},                              // a C1 control sequence introducer
      {"\xFF\xC3", "", "\\xFF\\xC3"},                    // no lead byte; a cut character
      {"\xC0\x80", "", "\\xC0\\x80"},                    // an overlong zero
      {"\xED\xA0\x80", "", "\\xED\\xA0\\x80"},           // a surrogate
      {"\xF4\x90\x80\x80", "", "\\xF4\\x90\\x80\\x80"},  // above U+10FFFF
      {"\xE2\x82"
       "A",
       "", "\\xE2\\x82A"},  // a character cut by ASCII
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.text));
    EXPECT_EQ(cli::Escaped(c.text, c.kept), c.shown);
  }
}

std::string FileNameOf(std::string_view port) {
  // A single port, so there is no other name to clash with and no qualifying.
  return cli::PortFileNames({std::string(port)}).at(0);
}

TEST(PortFileNamesTest, KeepTheLastComponentWithOnlySafeCharacters) {
  struct Case {
    std::string_view port;
    std::string safe;
  };
  // Only the last part after '/' or '\' is kept. A trailing separator is skipped, and every other
  // character becomes '_', including dots, ':' and each byte of a multi-byte character ("tty" then
  // two bytes gives "tty__").
  for (const Case& c : std::vector<Case>{
           {"/dev/ttyUSB0", "ttyUSB0"},
           {"COM3", "COM3"},
           {R"(\\.\COM12)", "COM12"},
           {"/dev/serial/by-id/usb-FTDI_FT232R-if00", "usb-FTDI_FT232R-if00"},
           {"/dev/tty.usbserial-1410", "tty_usbserial-1410"},
           {"my port", "my_port"},
           {"/dev/ttyUSB0/", "ttyUSB0"},
           {R"(C:\ports\box 1\)", "box_1"},
           {"/dev\\mixed/tty:S0", "tty_S0"},
           {"tty\xC3\x9C", "tty__"},
       }) {
    SCOPED_TRACE(c.port);
    EXPECT_EQ(FileNameOf(c.port), c.safe);
  }
}

TEST(PortFileNamesTest, NeverGiveAnEmptyNameASeparatorOrADot) {
  // Empty names, separators only, dots, spaces and shell characters all give a non-empty name made
  // of safe characters.
  for (const std::string_view port : {"", "/", "\\", "///", R"(\\.\)", ".", "..", "../..",
                                      "/dev/..", "..\\..\\", " ", "\t", "a/b\\..", ":*?<>|\""}) {
    SCOPED_TRACE(port);
    const std::string safe = FileNameOf(port);
    EXPECT_FALSE(safe.empty());
    EXPECT_TRUE(OnlyFileNameCharacters(safe)) << safe;
  }
  // The names that have nothing of their own left all give one underscore.
  for (const std::string_view port : {"", "/", "///", R"(\\.\)", "."}) {
    SCOPED_TRACE(port);
    EXPECT_EQ(FileNameOf(port), "_");
  }
  // Each dot of ".." becomes an underscore, giving "__".
  EXPECT_EQ(FileNameOf(".."), "__");
}

// Ports whose paths end alike keep files of their own; the others keep their short names.
TEST(PortFileNamesTest, TellApartPortsWhoseLastComponentsAreOne) {
  struct Case {
    std::vector<std::string> ports;
    std::vector<std::string> names;
  };
  // When last parts clash, earlier parts of the path are added, joined by '_', until the names
  // differ: /x/a/tty and /y/a/tty give x_a_tty and y_a_tty. Ports that still collide after
  // sanitising ("a b" and "a_b") get "-2".
  for (const Case& c : std::vector<Case>{
           {{"/dev/bench/a/tty", "/dev/bench/b/tty", "COM3"}, {"a_tty", "b_tty", "COM3"}},
           {{"/x/a/tty", "/y/a/tty"}, {"x_a_tty", "y_a_tty"}},
           {{"/dev/ttyUSB0", "/dev/ttyUSB1"}, {"ttyUSB0", "ttyUSB1"}},
           {{"tty", "/dev/tty"}, {"tty", "dev_tty"}},
           {{"a b", "a_b"}, {"a_b", "a_b-2"}},
       }) {
    EXPECT_EQ(cli::PortFileNames(c.ports), c.names) << c.ports.front();
  }
}

TEST(PortErrorLogNameTest, NamesTheLogAfterThePortsFileName) {
  // The log name is "ErrorInfo-", then the port's file name, then ".log".
  EXPECT_EQ(cli::PortErrorLogName(FileNameOf("/dev/ttyUSB0")), "ErrorInfo-ttyUSB0.log");
  EXPECT_EQ(cli::PortErrorLogName(FileNameOf("COM3")), "ErrorInfo-COM3.log");
  EXPECT_EQ(cli::PortErrorLogName(FileNameOf(R"(\\.\COM12)")), "ErrorInfo-COM12.log");
  // Only "x y" is left of that path, so its log is ErrorInfo-x_y.log: no log can land outside the
  // working folder.
  EXPECT_EQ(cli::PortErrorLogName(FileNameOf("../../etc/x y")), "ErrorInfo-x_y.log");
  EXPECT_EQ(cli::PortErrorLogName(FileNameOf("")), "ErrorInfo-_.log");
}

TEST(ExpandFilePatternTest, ReplacesEveryPortAndNumberPlaceholder) {
  struct Case {
    std::string pattern;
    std::string_view port;
    unsigned box;
    std::string expanded;
  };
  // Only {port} and {n} in lower case are replaced, at every place they occur. Text that is not an
  // exact placeholder is left alone, so "{{port}}" gives "{COM3}", and box numbers up to the
  // unsigned maximum come out in full.
  for (const Case& c : std::vector<Case>{
           {"dump.bin", "COM3", 1, "dump.bin"},
           {"dump-{port}.bin", "/dev/ttyUSB0", 1, "dump-ttyUSB0.bin"},
           {"box{n}.bin", "COM3", 7, "box7.bin"},
           {"box{n}.bin", "COM3", 0, "box0.bin"},
           {"{port}/{n}-{port}-{n}.bin", R"(\\.\COM12)", 4294967295u,
            "COM12/4294967295-COM12-4294967295.bin"},
           {"{port}{port}{n}{n}", "COM3", 12, "COM3COM31212"},
           {"{{port}}{n", "COM3", 5, "{COM3}{n"},
           {"{PORT}{N}{ port}", "COM3", 5, "{PORT}{N}{ port}"},
           // A port's name can not bring a placeholder of its own.
           {"{port}-{n}", "{n}", 3, "_n_-3"},
           {"{port}-{n}", "../{port}", 3, "_port_-3"},
       }) {
    SCOPED_TRACE(c.pattern + " / " + std::string(c.port));
    // The port is passed through FileNameOf first, so "{n}" arrives as "_n_" and cannot be
    // expanded again.
    EXPECT_EQ(cli::ExpandFilePattern(c.pattern, FileNameOf(c.port), c.box), c.expanded);
  }
}

// Windows takes CON, PRN, AUX, NUL, COM0..COM9 and LPT0..LPT9 as devices, with or without an
// extension after them: "COM3.bin" is the serial port COM3, not a file.
bool IsWindowsDeviceName(const std::string& fileName) {
  // The stem is everything before the first dot, or the whole name when there is no dot. It is
  // compared in upper case, so "com9" matches too.
  std::string stem = fileName.substr(0, fileName.find('.'));
  std::transform(stem.begin(), stem.end(), stem.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  static const std::set<std::string> kDevices = {"CON",  "PRN",  "AUX",  "NUL",  "COM0", "COM1",
                                                 "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
                                                 "COM8", "COM9", "LPT0", "LPT1", "LPT2", "LPT3",
                                                 "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  return kDevices.contains(stem);
}

TEST(ExpandFilePatternTest, PortNameNeverMakesAWindowsDeviceName) {
  // "dump {port}.bin" on a bench of COM3 and COM4 must write two files, not into the ports.
  for (const std::string_view port : {"COM1", "COM3", "com9", R"(\\.\COM4)"}) {
    // Here the raw port text is passed in, so any conversion to a file name happens inside
    // ExpandFilePattern.
    for (const std::string pattern : {"{port}.bin", "{port}", "{port}.{n}.bin"}) {
      const std::string expanded = cli::ExpandFilePattern(pattern, port, 1);
      SCOPED_TRACE(std::string(port) + " / " + pattern + " -> " + expanded);
      EXPECT_FALSE(IsWindowsDeviceName(expanded));
    }
  }
  // A port whose file name is a device name gets a trailing '_': COM3 becomes COM3_.
  EXPECT_EQ(cli::ExpandFilePattern("{port}.bin", "COM3", 1), "COM3_.bin");
  EXPECT_EQ(cli::ExpandFilePattern("dumps/{port}.{n}.bin", "COM3", 2), "dumps/COM3_.2.bin");
  // A port name that only looks like a device name is left as it is, and so is a name the
  // user wrote without the port's.
  EXPECT_EQ(cli::ExpandFilePattern("{port}.bin", "COM12", 1), "COM12.bin");
  // Only the part that {port} puts in is changed. Text the user wrote, such as "NUL." or "dump-",
  // stays as it is, and COM12 is not a device name.
  EXPECT_EQ(cli::ExpandFilePattern("dump-{port}.bin", "COM3", 1), "dump-COM3.bin");
  EXPECT_EQ(cli::ExpandFilePattern("NUL.{n}", "COM3", 1), "NUL.1");
}

// ---- SplitPortList, CsvRow ----

TEST(SplitPortListTest, SplitsAtCommasTrimmingAndDroppingEmptyNames) {
  struct Case {
    std::string_view list;
    std::vector<std::string> ports;
  };
  // Splits at commas and trims spaces and tabs at both ends of each name. Names left empty are
  // dropped, and spaces inside a name stay.
  for (const Case& c : std::vector<Case>{
           {"", {}},
           {"COM1", {"COM1"}},
           {"COM1,COM3,/dev/ttyUSB2", {"COM1", "COM3", "/dev/ttyUSB2"}},
           {" COM1 ,\tCOM3\t, /dev/ttyUSB2 ", {"COM1", "COM3", "/dev/ttyUSB2"}},
           {"COM1,,COM3,", {"COM1", "COM3"}},
           {",COM1", {"COM1"}},
           {" , ,\t,", {}},
           {"my port, other port", {"my port", "other port"}},
       }) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(cli::SplitPortList(c.list), c.ports);
  }
}

TEST(CsvRowTest, QuotesOnlyTheFieldsThatNeedItAndEndsTheRow) {
  struct Case {
    std::vector<std::string> fields;
    std::string row;
  };
  // A field is quoted only when it holds a comma, a quote, '\n' or '\r', and quotes inside are
  // doubled. Every row ends with '\n', even an empty one.
  for (const Case& c : std::vector<Case>{
           {{}, "\n"},
           {{"port", "command", "status"}, "port,command,status\n"},
           {{"a,b", "c"}, "\"a,b\",c\n"},
           {{"say \"hi\""}, "\"say \"\"hi\"\"\"\n"},
           {{"\""}, "\"\"\"\"\n"},
           {{"line 1\nline 2", "x"}, "\"line 1\nline 2\",x\n"},
           {{"cr\r"}, "\"cr\r\"\n"},
           {{"", "b", ""}, ",b,\n"},
           {{" spaced ", R"(C:\x)"}, " spaced ,C:\\x\n"},
       }) {
    SCOPED_TRACE(testing::PrintToString(c.fields));
    EXPECT_EQ(cli::CsvRow(c.fields), c.row);
  }
}

// ---- ParseJob ----

using Arguments = std::vector<std::string>;

TEST(ParseJobTest, GivesCommandFileChunksThenOptions) {
  std::string error;
  // Whatever the line order in the file, the command comes first, then the file, then each chunk
  // in order, then the options in file order as --name value or a lone --name. Lines are trimmed,
  // lines starting with '#' are skipped, and a chunk value keeps its inner " = ".
  const std::optional<Arguments> arguments = cli::ParseJob(
      "# the morning bench\n"
      "\n"
      "ports = COM3, COM4\n"
      "verify\n"
      "   chunk = kernel=k.bin  \n"
      "command = write-chunks\n"
      "\tchunk=0x01FE0002 = root fs.bin\n"
      "file = firmware.abs\n"
      "  # indented comment = ignored\n"
      "report = out put.csv\n"
      "wait",
      error);
  ASSERT_TRUE(arguments) << error;
  EXPECT_EQ(*arguments,
            (Arguments{"write-chunks", "firmware.abs", "kernel=k.bin", "0x01FE0002 = root fs.bin",
                       "--ports", "COM3, COM4", "--verify", "--report", "out put.csv", "--wait"}));
}

TEST(ParseJobTest, ReadsTheSmallestJobsAndWindowsLineEnds) {
  struct Case {
    std::string_view text;
    Arguments arguments;
  };
  // A byte order mark and '\r' before '\n' are removed. An empty value for port is passed on as
  // "--port" followed by "".
  for (const Case& c : std::vector<Case>{
           {"command = info", {"info"}},
           {"command=info\n", {"info"}},
           {"command = dump\nfile = {port}-{n}.bin\n", {"dump", "{port}-{n}.bin"}},
           {"command = write\r\nfile = fw.abs\r\nverify\r\nbaud = 115200\r\n",
            {"write", "fw.abs", "--verify", "--baud", "115200"}},
           {"\n\n# only\n\ncommand = info\n\n", {"info"}},
           {"command = info\nport =\n", {"info", "--port", ""}},
           // Saved by Notepad with a byte order mark.
           {"\xEF\xBB\xBF"
            "command = info\r\n",
            {"info"}},
       }) {
    SCOPED_TRACE(c.text);
    std::string error;
    const std::optional<Arguments> arguments = cli::ParseJob(c.text, error);
    ASSERT_TRUE(arguments) << error;
    EXPECT_EQ(*arguments, c.arguments);
  }
}

TEST(ParseJobTest, RefusesWhatIsNotAJobNamingTheLine) {
  struct Case {
    std::string_view text;
    std::string error;
  };
  // Errors count lines from 1, blank and comment lines included. A missing command has no line to
  // name. Names with spaces, lines starting with '-' and a '#' after a name are refused.
  for (const Case& c : std::vector<Case>{
           {"", R"(no "command = ..." line)"},
           {"# nothing\n\nverify\nfile = a.bin\n", R"(no "command = ..." line)"},
           {"command = info\ncommand = write\n", "line 2: command is given twice"},
           {"file = a\ncommand = write\nfile = b\n", "line 3: file is given twice"},
           {"command\n", "line 1: command is given without a value"},
           {"command = \n", "line 1: command is given without a value"},
           {"command = write\r\n\r\n# x\r\nfile =\r\n", "line 4: file is given without a value"},
           {"command = write-chunks\nchunk\n", "line 2: chunk is given without NAME_OR_ID=FILE"},
           {"command = write-chunks\nchunk = \n", "line 2: chunk is given without NAME_OR_ID=FILE"},
           {"command = info\n\n\njob = other.job\n",
            "line 4: a job file can not name another job file"},
           {"command = info\njob\n", "line 2: a job file can not name another job file"},
           {"command = info\n# c\n--verify\n",
            R"(line 3: '--verify' is not "name = value" or a lone name)"},
           {"command = info\n-v\n", R"(line 2: '-v' is not "name = value" or a lone name)"},
           {"command = info\nbaud rate = 9600\r\n",
            R"(line 2: 'baud rate = 9600' is not "name = value" or a lone name)"},
           {"command = info\n= 9600\n", R"(line 2: '= 9600' is not "name = value" or a lone name)"},
           {"command = info\nverify # check\n",
            R"(line 2: 'verify # check' is not "name = value" or a lone name)"},
       }) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(cli::ParseJob(c.text, error));
    EXPECT_EQ(error, c.error);
  }
}

// ---- ExpandJobFile ----

class ExpandJobFileTest : public testing::Test {
 protected:
  ExpandJobFileTest() {
    // The job file that the expansion tests read.
    dir_.WriteFile("bench.job", "command = write\nfile = fw.abs\nports = COM3,COM4\n");
  }

  std::optional<Arguments> Expand(const Arguments& arguments) {
    // error_ is cleared before each call, so a message from an earlier case cannot pass for a new
    // one.
    error_.clear();
    return cli::ExpandJobFile(arguments, error_);
  }

  test_support::TempWorkDir dir_;
  std::string error_;
};

TEST_F(ExpandJobFileTest, LeavesArgumentsWithoutAJobAsTheyAre) {
  // Only an argument that is exactly "--job", or starts with "--job=", counts. "--jobs",
  // "--job-file", "--jobx=..." and a bare "job" pass through unchanged, and so does the program's
  // name.
  for (const Arguments& arguments : std::vector<Arguments>{
           {"stbflash"},
           {"stbflash", "write", "fw.abs", "--verify"},
           {"stbflash", "--jobs", "2", "--job-file", "x", "--jobx=bench.job", "job"},
       }) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    const std::optional<Arguments> expanded = Expand(arguments);
    ASSERT_TRUE(expanded) << error_;
    EXPECT_EQ(*expanded, arguments);
  }
}

TEST_F(ExpandJobFileTest, PutsTheJobInPlaceOfTheOptionKeepingTheOthersInOrder) {
  const Arguments job = {"write", "fw.abs", "--ports", "COM3,COM4"};
  struct Case {
    Arguments arguments;
    Arguments expanded;
  };
  // The job's arguments take the place of the option. Arguments before and after it keep their
  // places, and an absolute path works like a relative one.
  const std::vector<Case> cases = {
      {{"stbflash", "--job", "bench.job"}, {"stbflash", "write", "fw.abs", "--ports", "COM3,COM4"}},
      {{"stbflash", "--job=bench.job"}, {"stbflash", "write", "fw.abs", "--ports", "COM3,COM4"}},
      {{"stbflash", "--json", "--job", "bench.job", "--verify", "--wait"},
       {"stbflash", "--json", "write", "fw.abs", "--ports", "COM3,COM4", "--verify", "--wait"}},
      {{"stbflash", "-q", "--job=bench.job", "--report", "r.csv"},
       {"stbflash", "-q", "write", "fw.abs", "--ports", "COM3,COM4", "--report", "r.csv"}},
      {{"stbflash", "--job", (dir_.Path() / "bench.job").string(), "--verify"},
       {"stbflash", "write", "fw.abs", "--ports", "COM3,COM4", "--verify"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const std::optional<Arguments> expanded = Expand(c.arguments);
    ASSERT_TRUE(expanded) << error_;
    EXPECT_EQ(*expanded, c.expanded);
  }
}

TEST_F(ExpandJobFileTest, RefusesAJobItCanNotUse) {
  std::filesystem::create_directory(dir_.Path() / "folder.job");
  dir_.WriteFile("broken.job", "command = info\n\nverify please\n");
  dir_.WriteFile("empty.job", "");
  struct Case {
    Arguments arguments;
    std::string error;
  };
  // "--job" with nothing after it, a missing file, an empty name and a folder are all refused.
  // Parse errors start with the file name as it was given. A second --job is refused even before
  // other.job, which does not exist, would be read.
  for (const Case& c : std::vector<Case>{
           {{"stbflash", "--job"}, "--job needs a file"},
           {{"stbflash", "--verify", "--job"}, "--job needs a file"},
           {{"stbflash", "--job", "missing.job"}, "cannot read the job file missing.job"},
           {{"stbflash", "--job=missing.job", "--verify"}, "cannot read the job file missing.job"},
           {{"stbflash", "--job="}, "cannot read the job file "},
           {{"stbflash", "--job", "folder.job"}, "cannot read the job file folder.job"},
           {{"stbflash", "--job", "broken.job"},
            R"(broken.job: line 3: 'verify please' is not "name = value" or a lone name)"},
           {{"stbflash", "--job=empty.job"}, R"(empty.job: no "command = ..." line)"},
           {{"stbflash", "--job", "bench.job", "--job", "bench.job"}, "--job is given twice"},
           {{"stbflash", "--job=bench.job", "--verify", "--job=other.job"}, "--job is given twice"},
       }) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    EXPECT_FALSE(Expand(c.arguments));
    EXPECT_EQ(error_, c.error);
  }
}

}  // namespace

// ---- Board ----

// What the board printed on standard error while the object lived.
class BoardOutput {
 public:
  // The constructor swaps std::cerr's buffer for a string buffer, and the destructor puts the old
  // one back. Copying is deleted, since two copies would both put a buffer back.
  BoardOutput() : previous_(std::cerr.rdbuf(captured_.rdbuf())) {}
  ~BoardOutput() { std::cerr.rdbuf(previous_); }
  BoardOutput(const BoardOutput&) = delete;
  BoardOutput& operator=(const BoardOutput&) = delete;

  // What was printed since the last call.
  std::string Take() {
    // Returns what was written since the last call and empties the buffer, so each check sees only
    // new output.
    std::string text = captured_.str();
    captured_.str("");
    return text;
  }

 private:
  std::ostringstream captured_;
  std::streambuf* previous_;
};

TEST(BoardTest, WithoutATerminalPrintsEachChangeWorthALineOnce) {
  BoardOutput output;
  // The arguments are the port names, whether a terminal is attached, and a width. The cases below
  // show what each one changes.
  cli::Board board({"COM1", "/dev/ttyUSB0"}, false, 80);
  board.Show(0, "Download to SD-Ram 10%", true);
  EXPECT_EQ(output.Take(), "COM1: Download to SD-Ram 10%\n");
  // Off a terminal, Show prints a line only when its flag is true and the text has changed. A
  // repeat and a false flag print nothing.
  board.Show(0, "Download to SD-Ram 10%", true);
  board.Show(1, "Test serial port (try 2)", false);
  EXPECT_EQ(output.Take(), "");
  // Every kept line gets its port's name as a prefix.
  board.Keep(1, {"Error:", "    Module:\t\tdump"});
  EXPECT_EQ(output.Take(), "/dev/ttyUSB0: Error:\n/dev/ttyUSB0:     Module:\t\tdump\n");
}

TEST(BoardTest, OnATerminalRedrawsEveryPortsLineInPlaceAndKeepsMessagesAbove) {
  BoardOutput output;
  // Width 24 leaves 23 bytes per line: "COM1   " (padded to match "COM10" plus two spaces) and 16
  // bytes of the state.
  cli::Board board({"COM1", "COM10"}, true, 24);
  board.Show(0, "waiting for a box", true);
  // Names padded to the longest, lines cut to the width less one, the rest of each line
  // cleared.
  EXPECT_EQ(output.Take(), "\rCOM1   waiting for a bo\x1b[K\n\rCOM10  \x1b[K\n");
  board.Show(1, "Burn Flash 50%", false);
  // Each redraw moves the cursor up over all the board's lines (two here) and rewrites every
  // port's line. The first draw had nothing to move up over.
  EXPECT_EQ(output.Take(),
            "\x1b[2A\rCOM1   waiting for a bo\x1b[K\n\rCOM10  Burn Flash 50%\x1b[K\n");
  // A kept line takes the board's place, its tabs as spaces, and the board is drawn under it.
  board.Keep(0, {"E:\tx"});
  // The kept line is written where the board was, and the whole board is drawn again below it.
  EXPECT_EQ(output.Take(),
            "\x1b[2A\rCOM1: E:        x\x1b[K\n"
            "\rCOM1   waiting for a bo\x1b[K\n\rCOM10  Burn Flash 50%\x1b[K\n");
}

TEST(BoardTest, NeverCutsAUtf8CharacterInTwo) {
  BoardOutput output;
  cli::Board board({"A"}, true, 20);
  // 19 bytes fit: "A  ", 15 digits, and the first of the two bytes of "é".
  board.Show(0, "123456789012345\xC3\xA9", true);
  // The second byte of "é" does not fit, so its first byte is dropped too rather than printed
  // alone.
  EXPECT_EQ(output.Take(), "\rA  123456789012345\x1b[K\n");
}

TEST(BoardTest, EscapesControlBytesInStatesAndKeptLines) {
  BoardOutput output;
  cli::Board board({"COM1"}, false, 80);
  // Off a terminal, the escape sequence and BEL are shown as \x1B and \x07, while the tab in the
  // kept line stays raw.
  board.Show(0, "chunk k\x1b[2J", true);
  board.Keep(0, {"name\x07\tend"});
  EXPECT_EQ(output.Take(), "COM1: chunk k\\x1B[2J\nCOM1: name\\x07\tend\n");
}

namespace ports {

// The adapter that is present in the table and JSON tests below.
const platform::SerialDevice kFtdi = {.path = "/dev/ttyUSB0",
                                      .stableName = "/dev/serial/by-id/usb-FTDI_A1",
                                      .vendor = "FTDI",
                                      .product = "FT232R USB UART",
                                      .serialNumber = "A1",
                                      .driver = "ftdi_sio"};

TEST(PortsTableTest, OneAlignedRowPerPortSayingWhatItOpensAndWhy) {
  // Each entry holds a number, the path it opens, the device if one is present, and whether the
  // port came from setting.txt.
  const std::vector<platform::NumberedPort> ports = {
      {1, "/dev/serial/by-id/usb-FTDI_A1", kFtdi, false},
      {3, "/dev/ttyUSB4", std::nullopt, true},
  };
  // A port is shown as COM plus its number, with columns padded to the widest entry. A missing
  // device shows "not present" and dashes, and a port from setting.txt is marked in the Opens
  // column.
  EXPECT_EQ(cli::PortsTable(ports),
            "Port  Device        Adapter               Serial  Driver    Opens\n"
            "COM1  /dev/ttyUSB0  FTDI FT232R USB UART  A1      ftdi_sio  "
            "/dev/serial/by-id/usb-FTDI_A1\n"
            "COM3  not present   -                     -       -         "
            "/dev/ttyUSB4  (setting.txt)\n");
}

TEST(PortsTableTest, NoPortSaysHowToGetOne) {
  // With no ports, the table gives a hint and a setting.txt line to copy.
  const std::string text = cli::PortsTable({});
  EXPECT_NE(text.find("plug in the adapter"), std::string::npos);
  EXPECT_NE(text.find("[COM1]: /dev/ttyUSB0"), std::string::npos);
}

TEST(PortJsonTest, CarriesTheAdapterOnlyWhenOneIsPresent) {
  // A port found on the system has source "found" and carries every field of the adapter.
  EXPECT_EQ(cli::PortJson({2, "/dev/serial/by-id/usb-FTDI_A1", kFtdi, false}).Text(),
            R"({"schema":1,"event":"port","port":"COM2","opens":"/dev/serial/by-id/usb-FTDI_A1",)"
            R"("source":"found","present":true,"device":"/dev/ttyUSB0",)"
            R"("stable_name":"/dev/serial/by-id/usb-FTDI_A1","vendor":"FTDI",)"
            R"("product":"FT232R USB UART","serial":"A1","driver":"ftdi_sio"})");
  // A port from setting.txt with no device has present false and no adapter fields at all.
  EXPECT_EQ(cli::PortJson({4, "/dev/ttyUSB4", std::nullopt, true}).Text(),
            R"({"schema":1,"event":"port","port":"COM4","opens":"/dev/ttyUSB4",)"
            R"("source":"setting.txt","present":false})");
}

}  // namespace ports
