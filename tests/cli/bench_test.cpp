// stbflash-cli on several simulated boxes at once, and box after box on one port.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>
#include <sstream>

#include "cli_fixture.h"
#include "image/sha256.h"
#include "support/temp_dir.h"

namespace cli_test {
namespace {

using test_support::BuiltProgram;
using test_support::Finished;
using test_support::RunningProgram;
using test_support::SimulatedBox;
using testing::HasSubstr;

// Every line of a --json run's standard output, each of which must be a JSON object with the
// fields every line has.
std::vector<QJsonObject> JsonLines(const std::string& out) {
  // Every line goes through the checks, and every line is kept. A line that fails to parse records
  // a failed expectation and still adds an empty object, so the count of lines stays right.
  std::vector<QJsonObject> objects;
  std::istringstream lines(out);
  // Splits only at '\n'. A final newline does not add an empty line, but an empty line in the
  // middle would fail the parse.
  for (std::string line; std::getline(lines, line);) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
    EXPECT_TRUE(document.isObject()) << line;
    const QJsonObject object = document.object();
    EXPECT_EQ(object["schema"].toInt(), 1) << line;
    EXPECT_TRUE(object["event"].isString()) << line;
    EXPECT_TRUE(object.contains("port")) << line;
    objects.push_back(object);
  }
  return objects;
}

// Keeps the matching lines in the order the tool printed them.
std::vector<QJsonObject> Events(const std::vector<QJsonObject>& lines, const char* event) {
  std::vector<QJsonObject> found;
  for (const QJsonObject& line : lines) {
    if (line["event"].toString() == event) {
      found.push_back(line);
    }
  }
  return found;
}

// The one result of a port; a failed expectation when there is not exactly one.
QJsonObject ResultOf(const std::vector<QJsonObject>& lines, const std::string& port) {
  // Only the "result" lines whose port string equals the given path count. A second result for the
  // same port is a failure just like a missing one.
  std::vector<QJsonObject> results;
  for (const QJsonObject& result : Events(lines, "result")) {
    if (result["port"].toString().toStdString() == port) {
      results.push_back(result);
    }
  }
  EXPECT_EQ(results.size(), 1u) << port;
  // With no result, the test gets an empty object, so later field checks fail as missing fields
  // instead of reading past the vector.
  return results.empty() ? QJsonObject{} : results.front();
}

std::string Text(const QJsonValue& value) {
  return value.toString().toStdString();
}

// The full hex digest of the whole buffer, in the same form the tool puts in image_sha256 and in
// the report's sha256 column.
std::string Sha256Of(const std::vector<uint8_t>& bytes) {
  Sha256 sha;
  sha.Update(bytes);
  return HexDigest(sha.Finish());
}

// Splits at newlines only. The report's rows are compared line by line.
std::vector<std::string> CsvLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    lines.push_back(line);
  }
  return lines;
}

// Each test starts in its own temporary folder holding setting.txt, flash.bin and image.bin. The
// box flash comes from seed 1 and the image from seed 7, so every written region differs from what
// was there before.
class BenchTest : public testing::Test {
 protected:
  BenchTest() {
    dir_.WriteFile("setting.txt", kSettings);
    WriteBytes(dir_.Path() / "flash.bin", flash_);
    WriteBytes(dir_.Path() / "image.bin", image_);
  }

  // A box on a link named name, serving a copy of flash (its own file, as it saves into it).
  std::unique_ptr<SimulatedBox> StartBox(const std::string& name, const std::vector<uint8_t>& flash,
                                         const std::vector<std::string>& extra = {}) const {
    // Every box gets its own copy under its own name. Boxes that shared a file would save over
    // each other's flash.
    const std::filesystem::path flashFile = dir_.Path() / (name + "-flash.bin");
    WriteBytes(flashFile, flash);
    return std::make_unique<SimulatedBox>(flashFile, extra, name);
  }

  // Names like "a/tty" give nested paths inside the temporary folder. The folders must exist
  // before a box is started there.
  std::string Port(const std::string& name) const { return (dir_.Path() / name).string(); }

  // The box after a write of image_: its bootloader as it was, the rest the image's.
  void ExpectWritten(const SimulatedBox& box, const std::vector<uint8_t>& before) const {
    // Read only after Stop, once the box has saved its flash into its file.
    const std::vector<uint8_t> flash = box.SavedFlash();
    ASSERT_GE(flash.size(), image_.size());
    // The bootloader region is compared with the box's flash from before the write, not with the
    // image. So a tool that sent the image's bootloader would fail here.
    EXPECT_EQ(Slice(flash, 0, kBootExtent), Slice(before, 0, kBootExtent));
    EXPECT_EQ(Slice(flash, kBootExtent, image_.size() - kBootExtent),
              Slice(image_, kBootExtent, image_.size() - kBootExtent));
  }

  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_.Path() / name); }

  test_support::TempWorkDir dir_;
  // The box's flash before any write. Its chunk layout is the same as image_; only the payload
  // seeds differ.
  const std::vector<uint8_t> flash_ = sim::BuildImage(Chunks(1));
  const std::vector<uint8_t> image_ = sim::BuildImage(Chunks(7));
};

// Ports come from --port twice and from --ports, and all three run in one invocation. The exit
// status is 1 because at least one box failed, even though two succeeded.
TEST_F(BenchTest, ThreeBoxesAtOnceAndTheOneThatFailsKeepsItsFailureToItself) {
  auto good1 = StartBox("box-a", flash_);
  auto good2 = StartBox("box-b", flash_);
  // Goes silent in the middle of the image's transfer.
  auto failing = StartBox("box-c", flash_, {"--silent-after-kib", "4"});

  // image.bin is a relative name, so the tool reads it from the test's working folder.
  const Finished run = Tool({"--port", Port("box-a"), "--port", Port("box-b"), "--ports",
                             Port("box-c"), "--json", "write", "image.bin"});
  EXPECT_EQ(run.status, 1) << run.err;
  // Every box is stopped before its saved flash is read.
  good1->Stop();
  good2->Stop();
  failing->Stop();
  ExpectWritten(*good1, flash_);
  ExpectWritten(*good2, flash_);
  // The silent box never burnt anything: its first flash_.size() bytes are still the old flash.
  EXPECT_EQ(Slice(failing->SavedFlash(), 0, flash_.size()), flash_);

  // With several ports, each port's failures go to a log of its own, and only there.
  EXPECT_FALSE(Exists("ErrorInfo.log"));
  // Log names come from the port's file name: "box-c" gives ErrorInfo-box-c.log, and the boxes
  // that succeeded leave no log.
  EXPECT_FALSE(Exists("ErrorInfo-box-a.log"));
  EXPECT_FALSE(Exists("ErrorInfo-box-b.log"));
  const std::string log = dir_.ReadFile("ErrorInfo-box-c.log");

  const std::vector<QJsonObject> lines = JsonLines(run.out);
  // One start line per port, three in all, whatever happened to each port later.
  EXPECT_EQ(Events(lines, "start").size(), 3u);
  for (const std::string name : {"box-a", "box-b"}) {
    SCOPED_TRACE(name);
    const QJsonObject result = ResultOf(lines, Port(name));
    EXPECT_TRUE(result["ok"].toBool());
    EXPECT_EQ(result["status"].toInt(), 0);
    EXPECT_EQ(Text(result["image_sha256"]), Sha256Of(image_));
    // Both good boxes started from flash_, so their flash sizes are equal and good1's size stands
    // for both.
    EXPECT_EQ(result["flash_size"].toInteger(), qint64(good1->SavedFlash().size()));
    EXPECT_EQ(result["protocol_version"].toInt(), 32);
    // The bootloader region is not sent, so at least the image minus kBootExtent must have crossed
    // the line. Extra bytes sent by the protocol are allowed.
    EXPECT_GE(result["bytes_sent"].toInteger(), qint64(image_.size() - kBootExtent));
    EXPECT_TRUE(result["error"].isNull());
  }
  const QJsonObject failed = ResultOf(lines, Port("box-c"));
  EXPECT_FALSE(failed["ok"].toBool());
  EXPECT_EQ(failed["status"].toInt(), 1);
  const QJsonObject error = failed["error"].toObject();
  EXPECT_FALSE(error.isEmpty());
  // The JSON error and the log say the same thing. The log writes each field as a label, two tabs
  // and the value, on a line of its own.
  EXPECT_THAT(log, HasSubstr("Module:\t\t" + Text(error["module"]) + "\n"));
  EXPECT_THAT(log, HasSubstr("Error:\t\t" + Text(error["error"]) + "\n"));
  // The box went silent after 4 KiB, so fewer bytes than the whole image were sent.
  EXPECT_LT(failed["bytes_sent"].toInteger(), qint64(image_.size()));

  // A single summary line counts the ports that succeeded and the ports that failed.
  const std::vector<QJsonObject> summary = Events(lines, "summary");
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_EQ(summary[0]["succeeded"].toInt(), 2);
  EXPECT_EQ(summary[0]["failed"].toInt(), 1);
  // The people's text names the port of every line of the failure.
  EXPECT_THAT(run.err, HasSubstr(Port("box-c") + ": Download Failed!"));
  EXPECT_THAT(run.err, HasSubstr(Port("box-c") + ":     Error:"));
  EXPECT_THAT(run.err, HasSubstr(Port("box-a") + ": done in"));
}

// {port} becomes the last part of the port's path, so "box-a" gives dump-box-a.bin. Two ports
// therefore write two files.
TEST_F(BenchTest, DumpsOfTwoBoxesGoIntoFilesNamedAfterTheirPorts) {
  const std::vector<uint8_t> other = sim::BuildImage(Chunks(3));
  auto first = StartBox("box-a", flash_);
  auto second = StartBox("box-b", other);

  const Finished run =
      Tool({"--ports", Port("box-a") + "," + Port("box-b"), "dump", "dump-{port}.bin"});
  EXPECT_EQ(run.status, 0) << run.err;
  first->Stop();
  second->Stop();
  EXPECT_EQ(test_support::ReadBytes(dir_.Path() / "dump-box-a.bin"), first->SavedFlash());
  EXPECT_EQ(test_support::ReadBytes(dir_.Path() / "dump-box-b.bin"), second->SavedFlash());
  // The two flashes differ, so dumps that had been swapped between the files would fail the checks
  // above.
  EXPECT_NE(first->SavedFlash(), second->SavedFlash());
  // Each port's answer under its name, in the order the ports were given.
  EXPECT_EQ(run.out, "== " + Port("box-a") + " ==\ndump-box-a.bin\n== " + Port("box-b") +
                         " ==\ndump-box-b.bin\n");
}

// The tool runs in the background while boxes come and go on one link. --count 2 makes it exit
// after its second box.
TEST_F(BenchTest, WaitTakesEachBoxThatComesToThePortAndReportsEveryOne) {
  auto first = StartBox("box-a", flash_);
  RunningProgram bench(BuiltProgram("src/cli/stbflash-cli"),
                       {"--port", Port("box-a"), "--wait", "--count", "2", "--json", "--report",
                        "report.csv", "write", "image.bin"},
                       "bench");
  // The first box is stopped only after its result has been printed; stopping it earlier would cut
  // its write short.
  ASSERT_TRUE(bench.AwaitOutput("\"event\":\"result\""));
  first->Stop();
  ExpectWritten(*first, flash_);
  // The port waits for a new box only once the first has been gone a while.
  ASSERT_TRUE(bench.AwaitOutput("\"event\":\"waiting\"", 2));

  const std::vector<uint8_t> older = sim::BuildImage(Chunks(4));
  // The second box comes on the same link name with a different flash (seed 4), so ExpectWritten
  // can tell its write from the first box's.
  auto second = StartBox("box-a", older);
  // Finish waits for the tool to exit after the second box. The tool exits by itself because of
  // --count.
  const Finished run = bench.Finish();
  EXPECT_EQ(run.status, 0) << run.err;
  second->Stop();
  ExpectWritten(*second, older);

  const std::vector<QJsonObject> lines = JsonLines(run.out);
  const std::vector<QJsonObject> results = Events(lines, "result");
  ASSERT_EQ(results.size(), 2u);
  for (size_t i = 0; i < results.size(); ++i) {
    // Boxes are numbered from 1, in the order they came to the port.
    EXPECT_EQ(results[i]["box"].toInt(), int(i + 1));
    EXPECT_TRUE(results[i]["ok"].toBool());
  }
  const std::vector<std::string> rows = CsvLines(dir_.ReadFile("report.csv"));
  // One header row and one row per box. The report holds rows for every box, not just the last
  // one.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], "time,port,box,command,result,seconds,sha256,module,operate,error,remark");
  for (size_t box = 1; box <= 2; ++box) {
    SCOPED_TRACE(box);
    // Each row starts with a UTC time stamp of the form YYYY-MM-DDTHH:MM:SSZ.
    EXPECT_THAT(rows[box], testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z,.*"));
    EXPECT_THAT(rows[box],
                HasSubstr("," + Port("box-a") + "," + std::to_string(box) + ",write,ok,"));
    // After sha256 come four empty fields (module, operate, error, remark), because the write
    // succeeded.
    EXPECT_THAT(rows[box], testing::EndsWith("," + Sha256Of(image_) + ",,,,"));
  }
}

// The job file has a comment, a command, two ports with a space after the comma, and a lone
// "json". The ports are found again with their spaces trimmed.
TEST_F(BenchTest, AJobFileStartsTheBenchAndInfoReportsEachTable) {
  auto first = StartBox("box-a", flash_);
  auto second = StartBox("box-b", flash_);
  dir_.WriteFile("bench.job", "# two boxes\ncommand = info\nports = " + Port("box-a") + ", " +
                                  Port("box-b") + "\njson\n");
  const Finished run = Tool({"--job", "bench.job"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<QJsonObject> lines = JsonLines(run.out);
  for (const std::string name : {"box-a", "box-b"}) {
    SCOPED_TRACE(name);
    const QJsonObject result = ResultOf(lines, Port(name));
    EXPECT_TRUE(result["ok"].toBool());
    const QJsonArray chunks = result["chunks"].toArray();
    // Chunks has four entries, and the kernel is the third (index 2). Its id is printed as eight
    // upper-case hex digits.
    ASSERT_EQ(chunks.size(), 4);
    EXPECT_EQ(Text(chunks[2].toObject()["name"]), "kernel");
    EXPECT_EQ(Text(chunks[2].toObject()["id"]), "0x01FE0002");
  }
  // The tables are for people: with JSON lines on standard output they go to standard error.
  EXPECT_THAT(run.err, HasSubstr("Index  ID"));
}

TEST_F(BenchTest, ImageInfoPrintsItsResultAsJson) {
  // image-info works on a file and needs no box, so no port is given.
  const Finished run = Tool({"image-info", "--json", "image.bin"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<QJsonObject> lines = JsonLines(run.out);
  // Just a start line and a result line. The result's port is null because no port was involved.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Text(lines[0]["event"]), "start");
  EXPECT_TRUE(lines[1]["port"].isNull());
  EXPECT_TRUE(lines[1]["ok"].toBool());
  EXPECT_EQ(Text(lines[1]["image_sha256"]), Sha256Of(image_));
  EXPECT_EQ(lines[1]["chunks"].toArray().size(), 4);
}

// Two ports are one only when they open one device: paths that merely end alike are two ports,
// each with its own log.
TEST_F(BenchTest, PortsWhosePathsEndAlikeKeepTheirLogsApart) {
  // Both links are named "tty", so only the folder tells them apart.
  std::filesystem::create_directory(dir_.Path() / "a");
  std::filesystem::create_directory(dir_.Path() / "b");
  auto good = StartBox("a/tty", flash_);
  // --bad-info-crc makes box b fail info while box a succeeds.
  auto failing = StartBox("b/tty", flash_, {"--bad-info-crc"});
  const Finished run = Tool({"--ports", Port("a/tty") + "," + Port("b/tty"), "info"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_THAT(run.out, HasSubstr("== " + Port("a/tty") + " ==\nFlash size"));
  // The last parts of the two paths clash, so each log name also carries the folder: a_tty and
  // b_tty. No shared ErrorInfo-tty.log is written.
  EXPECT_FALSE(Exists("ErrorInfo-a_tty.log"));
  EXPECT_THAT(dir_.ReadFile("ErrorInfo-b_tty.log"), HasSubstr("Module:\t\tversion"));
  EXPECT_FALSE(Exists("ErrorInfo-tty.log"));
}

TEST_F(BenchTest, RefusesWhatWouldMixTheBoxesUp) {
  dir_.WriteFile("bad.job", "file = x.bin\n");
  // Each case should be refused before any port is opened. A dump from several ports or from
  // --wait needs {port} or {n}, or the files would overwrite each other. x/../a is the same port
  // as ./a.
  const struct {
    std::vector<std::string> args;
    const char* why;
  } kCases[] = {
      {{"--ports", "./a,./b", "dump", "flash.bin"}, "dump needs {port}"},
      {{"--port", "./a", "--wait", "dump", "d-{port}.bin"}, "dump needs {n}"},
      {{"--ports", "./a,./b", "write", "image.bin", "--backup", "old.bin"},
       "--backup needs {port}"},
      {{"--port", "./a", "--count", "2", "info"}, "give --wait too"},
      {{"--port", "./a", "--port", "x/../a", "info"}, "the port x/../a is given twice"},
      {{"--job", "bad.job"}, "bad.job: no \"command = ...\" line"},
      {{"--job", "missing.job"}, "cannot read the job file missing.job"},
  };
  for (const auto& [args, why] : kCases) {
    SCOPED_TRACE(why);
    const Finished run = Tool(args);
    // Status 2 means the arguments were refused. Status 1 is a box that failed, as in the tests
    // above.
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr(why));
    EXPECT_FALSE(Exists("ErrorInfo.log"));
  }
}

}  // namespace
}  // namespace cli_test
