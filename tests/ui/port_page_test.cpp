#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <memory>

#include "platform/port_map.h"
#include "platform/virtual_line.h"
#include "resources/resource_ids.h"
#include "support/temp_dir.h"
#include "ui/port_page.h"
#include "ui/ui_gate.h"
#include "ui_test_support.h"

namespace {

class PortPageTest : public ::testing::Test {
 protected:
  PortPageTest() {
    dir.WriteFile("setting.txt", "[COM1]: /tmp/box-line\n" + ui_test::SettingsText(1, ""));
    EXPECT_TRUE(LoadSettings(settings));
    page = MakePage();
  }

  std::unique_ptr<PortPage> MakePage() {
    auto made = std::make_unique<PortPage>(host, dialogs, settings, link, next, gate);
    // The adapters of the machine that runs the test would change the list.
    made->ListDevicesWith([this] { return devices; });
    return made;
  }
  QComboBox& List(int32_t id) { return page->Controls().Get<QComboBox>(id); }
  QString OpenListText(int position) {
    return List(kPortList).itemData(position, PortPage::kOpenListTextRole).toString();
  }
  QString DeviceText() { return page->Controls().Get<QLabel>(kPortDeviceText).text(); }

  test_support::TempWorkDir dir;
  UpgradeSettingsRecord settings;
  platform::VirtualLine line;
  std::shared_ptr<Link> link = std::make_shared<Link>(line, line);
  QWidget host;
  QPushButton next;
  std::shared_ptr<UiGate> gate = std::make_shared<UiGate>(host);
  ui_test::ScriptedDialogs dialogs;
  std::vector<platform::SerialDevice> devices;
  std::unique_ptr<PortPage> page;
};

TEST_F(PortPageTest, OpensOnCom1At115200WithEvenParity) {
  const platform::PortChoice choice = page->Choice();
  EXPECT_EQ(choice.name, "COM1");
  EXPECT_EQ(choice.device, "/tmp/box-line");
  EXPECT_EQ(choice.line.baudRate, 115200u);
  EXPECT_EQ(choice.line.parity, 2u);
  EXPECT_EQ(choice.line.stopBits, 1u);
  EXPECT_EQ(List(kPortList).count(), 32);
  EXPECT_EQ(List(kPortList).currentText(), "COM1");
  EXPECT_EQ(OpenListText(0), "COM1 \u2014 /tmp/box-line");
  EXPECT_EQ(page->Controls().Get<QLabel>(kPortDeviceText).text(), "/tmp/box-line");
  EXPECT_EQ(List(kPortList).itemText(31), "COM32");
  EXPECT_EQ(List(kBaudList).count(), 13);
  EXPECT_EQ(List(kBaudList).currentText(), "115200");
  EXPECT_EQ(List(kParityList).count(), 5);
  EXPECT_EQ(List(kParityList).currentText(), "Even");
}

TEST_F(PortPageTest, EachChoiceGoesIntoThePortAJobOpens) {
  struct Case {
    int32_t list;
    int position;
    struct {
      int32_t portIndex;
      uint32_t baudRate;
      uint32_t parity;
    } expected;
  };
  const std::array cases = {
      Case{kPortList, 31, {31, 115200, 2}}, Case{kParityList, 0, {0, 115200, 0}},
      Case{kParityList, 2, {0, 115200, 1}}, Case{kParityList, 3, {0, 115200, 3}},
      Case{kParityList, 4, {0, 115200, 4}}, Case{kBaudList, 0, {0, 110, 2}},
      Case{kBaudList, 10, {0, 56000, 2}},   Case{kBaudList, 7, {0, 14400, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "list " << c.list << " item " << c.position);
    page = MakePage();
    List(c.list).setCurrentIndex(c.position);
    const platform::PortChoice choice = page->Choice();
    EXPECT_EQ(choice.name, "COM" + std::to_string(c.expected.portIndex + 1));
    EXPECT_EQ(choice.device, c.expected.portIndex == 0
                                 ? "/tmp/box-line"
                                 : platform::DefaultComDevice(c.expected.portIndex + 1));
    EXPECT_EQ(choice.line.baudRate, c.expected.baudRate);
    EXPECT_EQ(choice.line.parity, c.expected.parity);
  }
}

TEST_F(PortPageTest, EachPortShowsItsDeviceAsTooltip) {
  EXPECT_EQ(List(kPortList).itemData(0, Qt::ToolTipRole).toString(), "/tmp/box-line");
  EXPECT_EQ(List(kPortList).itemData(1, Qt::ToolTipRole).toString(), "/dev/ttyS1");
}

TEST_F(PortPageTest, AnAdapterPluggedInIsListedWhenThePageIsShownAgain) {
  host.show();
  List(kPortList).setCurrentIndex(2);
  EXPECT_EQ(OpenListText(1), "COM2");
  devices = {{.path = "/dev/ttyUSB0",
              .stableName = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0",
              .product = "FT232R USB UART",
              .driver = "ftdi_sio"}};
  page->hide();
  page->show();
  EXPECT_EQ(List(kPortList).itemText(1), "COM2");
  EXPECT_EQ(OpenListText(1), "COM2 \u2014 FT232R USB UART (/dev/ttyUSB0)");
  // The number chosen before stays chosen.
  EXPECT_EQ(page->Choice().name, "COM3");
  EXPECT_EQ(DeviceText(), "/dev/ttyS2");
  List(kPortList).setCurrentIndex(1);
  EXPECT_EQ(page->Choice().device, devices[0].stableName);
  EXPECT_EQ(DeviceText(), "FT232R USB UART (/dev/ttyUSB0)");
  devices.clear();
  page->RefreshPorts();
  EXPECT_EQ(OpenListText(1), "COM2");
  EXPECT_EQ(page->Choice().device, "/dev/ttyS1");
  EXPECT_EQ(DeviceText(), "/dev/ttyS1");
}

TEST_F(PortPageTest, ClearStatusEmptiesBothLinesAndEnablesDump) {
  page->SetStatusLine1("Connect to STB, Please Wait ");
  page->SetStatusLine2("Test serial port ...");
  page->DumpButton().setEnabled(false);
  page->ClearStatus();
  EXPECT_EQ(page->Controls().Get<QLabel>(kStatusLine1).text(), "");
  EXPECT_EQ(page->StatusLine2(), "");
  EXPECT_TRUE(page->DumpButton().isEnabled());
}

TEST_F(PortPageTest, CancellingTheSaveDialogLeavesThePageAsItWas) {
  page->OnDump();
  ASSERT_EQ(dialogs.saveRequests.size(), 1u);
  EXPECT_EQ(dialogs.saveRequests[0],
            "binary File(*.abs) |*.abs|binary File(*.bin) |*.bin| ext=abs");
  EXPECT_FALSE(page->DumpButton().isHidden());
  EXPECT_FALSE(List(kPortList).isHidden());
  EXPECT_TRUE(page->Panel().isHidden());
  EXPECT_TRUE(next.isEnabled());
}

}  // namespace
