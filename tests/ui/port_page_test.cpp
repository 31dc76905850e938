/*
 * Drives the wizard's port page on a virtual line and checks its port, baud and parity lists, the
 * device text shown for the chosen port, and what a connect opens. The fixture helpers fetch the
 * page's lists by resource id, and ConnectAndComeBack returns to the page so later checks see it
 * as it is rebuilt. The table test calls Restart before each row. The adapter test edits devices
 * to stand for plugged-in adapters, and line records the device and settings each connect opened.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <array>
#include <string>

#include "platform/port_map.h"
#include "resources/resource_ids.h"
#include "ui_test_support.h"

namespace {

// The port page of the wizard; a connect shows which port, rate and parity it opened.
class PortPageTest : public ui_test::WizardOnVirtualLine {
 protected:
  PortPage& Page() const { return wizard->Port(); }
  QComboBox& List(int32_t id) const { return Page().Controls().Get<QComboBox>(id); }
  // The text a port has in the open list is item data under PortPage::kOpenListTextRole, not the
  // item's text. It shows a device only for some ports, as item 0 and the adapter test show, while
  // item 1 stays plain COM2.
  QString OpenListText(int position) const {
    return List(kPortList).itemData(position, PortPage::kOpenListTextRole).toString();
  }
  QString DeviceText() const { return ui_test::LabelText(Page().Controls(), kPortDeviceText); }
  // Connects with what the lists show, and comes back to the port page.
  void ConnectAndComeBack() {
    // ASSERT_NO_FATAL_FAILURE returns here if Connect failed, so Back is never clicked on some
    // other page.
    ASSERT_NO_FATAL_FAILURE(Connect());
    wizard->BackButton().click();
    // The page must be visible again before callers read its lists.
    ASSERT_TRUE(Page().isVisible());
  }

  static constexpr const char* kBoxLine = "/tmp/box-line";
};

TEST_F(PortPageTest, OpensOnCom1At115200WithEvenParity) {
  // Thirty-two ports, COM1 to COM32, with COM1 chosen and shown with kBoxLine, the device it is
  // mapped to.
  EXPECT_EQ(List(kPortList).count(), 32);
  EXPECT_EQ(List(kPortList).currentText(), "COM1");
  EXPECT_EQ(List(kPortList).itemText(31), "COM32");
  EXPECT_EQ(OpenListText(0), "COM1 \u2014 /tmp/box-line");
  EXPECT_EQ(DeviceText(), kBoxLine);
  EXPECT_EQ(List(kBaudList).count(), 14);
  EXPECT_EQ(List(kBaudList).itemText(13), "Auto");
  EXPECT_EQ(List(kBaudList).currentText(), "115200");
  EXPECT_EQ(List(kParityList).count(), 5);
  EXPECT_EQ(List(kParityList).currentText(), "Even");
  // The defaults as opened: Even is expected to reach the line as parity 2, with one stop bit.
  ASSERT_NO_FATAL_FAILURE(Connect());
  EXPECT_EQ(line.OpenedDevice(), kBoxLine);
  EXPECT_EQ(line.OpenedSettings().baudRate, 115200u);
  EXPECT_EQ(line.OpenedSettings().parity, 2u);
  EXPECT_EQ(line.OpenedSettings().stopBits, 1u);
}

TEST_F(PortPageTest, EachChoiceGoesIntoThePortAJobOpens) {
  struct Case {
    int32_t list;
    int position;
    struct {
      int32_t comNumber;
      uint32_t baudRate;
      uint32_t parity;
    } opened;
  };
  // Each row changes one list from the defaults (COM1, 115200, Even) and names what the connect
  // must open. Even's own position 1 is left out, and the other four parity positions open as 0,
  // 1, 3 and 4.
  const std::array cases = {
      Case{kPortList, 31, {32, 115200, 2}},
      Case{kParityList, 0, {1, 115200, 0}},
      Case{kParityList, 2, {1, 115200, 1}},
      Case{kParityList, 3, {1, 115200, 3}},
      Case{kParityList, 4, {1, 115200, 4}},
      Case{kBaudList, 0, {1, 110, 2}},
      Case{kBaudList, 10, {1, 56000, 2}},
      Case{kBaudList, 7, {1, 14400, 2}},
      // "Auto": the box answers at the first setting the search tries.
      Case{kBaudList, 13, {1, 115200, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "list " << c.list << " item " << c.position);
    // Each row starts from Restart, so only its own choice differs from the defaults it expects.
    Restart();
    ui_test::ChooseItem(List(c.list), c.position);
    EXPECT_EQ(List(c.list).currentIndex(), c.position);
    ASSERT_NO_FATAL_FAILURE(Connect());
    // COM1 is mapped to kBoxLine; any other number, such as 32 for position 31, is expected on
    // platform::DefaultComDevice.
    EXPECT_EQ(line.OpenedDevice(),
              c.opened.comNumber == 1 ? kBoxLine : platform::DefaultComDevice(c.opened.comNumber));
    EXPECT_EQ(line.OpenedSettings().baudRate, c.opened.baudRate);
    EXPECT_EQ(line.OpenedSettings().parity, c.opened.parity);
  }
}

TEST_F(PortPageTest, EachPortShowsItsDeviceAsTooltipAndTheChosenOneBesideTheList) {
  EXPECT_EQ(List(kPortList).itemData(0, Qt::ToolTipRole).toString(), kBoxLine);
  EXPECT_EQ(List(kPortList).itemData(1, Qt::ToolTipRole).toString(), "/dev/ttyS1");
  // Choosing COM2 moves its tooltip's device, /dev/ttyS1, into the text beside the list.
  ui_test::ChooseItem(List(kPortList), 1);
  EXPECT_EQ(DeviceText(), "/dev/ttyS1");
}

TEST_F(PortPageTest, AnAdapterPluggedInIsListedWhenThePageComesBack) {
  ui_test::ChooseItem(List(kPortList), 2);
  EXPECT_EQ(OpenListText(1), "COM2");
  // The adapter is set before ConnectAndComeBack, and its listing is checked once the page comes
  // back.
  devices = {{.path = "/dev/ttyUSB0",
              .stableName = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0",
              .product = "FT232R USB UART",
              .driver = "ftdi_sio"}};
  ASSERT_NO_FATAL_FAILURE(ConnectAndComeBack());
  EXPECT_EQ(List(kPortList).itemText(1), "COM2");
  // The adapter takes item 1 and shows its product and path, while the item's own text stays COM2.
  EXPECT_EQ(OpenListText(1), "COM2 \u2014 FT232R USB UART (/dev/ttyUSB0)");
  // The number chosen before stays chosen.
  EXPECT_EQ(List(kPortList).currentText(), "COM3");
  EXPECT_EQ(DeviceText(), "/dev/ttyS2");

  ui_test::ChooseItem(List(kPortList), 1);
  EXPECT_EQ(DeviceText(), "FT232R USB UART (/dev/ttyUSB0)");
  ASSERT_NO_FATAL_FAILURE(Connect());
  // A connect opens the adapter's stableName, not the path shown in the list.
  EXPECT_EQ(line.OpenedDevice(), devices[0].stableName);

  // With the adapter unplugged, coming back shows COM2 on its default device again, and a connect
  // opens that device.
  devices.clear();
  wizard->BackButton().click();
  EXPECT_EQ(OpenListText(1), "COM2");
  EXPECT_EQ(DeviceText(), "/dev/ttyS1");
  ASSERT_NO_FATAL_FAILURE(Connect());
  EXPECT_EQ(line.OpenedDevice(), "/dev/ttyS1");
}

TEST_F(PortPageTest, CancellingTheSaveDialogLeavesThePageAsItWas) {
  Page().DumpButton().click();
  // Exactly one save request must be made, carrying the filter string below.
  ASSERT_EQ(dialogs.saveRequests.size(), 1u);
  EXPECT_EQ(dialogs.saveRequests[0],
            "binary File(*.abs) |*.abs|binary File(*.bin) |*.bin| ext=abs");
  EXPECT_TRUE(Page().DumpButton().isVisible());
  EXPECT_TRUE(List(kPortList).isVisible());
  EXPECT_FALSE(Page().Panel().isVisible());
  EXPECT_TRUE(wizard->NextButton().isEnabled());
  // An empty transcript shows that nothing was sent on the line after the cancel.
  EXPECT_TRUE(line.Transcript().empty()) << "no upload started";
}

}  // namespace
