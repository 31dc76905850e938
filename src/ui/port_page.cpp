/*
 * Shows the port page and forwards its choices to the wizard's presenters. The three drop-down
 * lists report positions to the PortPagePresenter, Dump goes to the WizardPresenter, and the
 * upload panel laid over the page goes to the upload presenter. Lists are refilled with signals
 * blocked, so only the user's own choices reach a presenter. When the serial device watch has a
 * descriptor, a socket notifier on it asks for a fresh port list whenever the watch reports a
 * change.
 */
#include "ui/port_page.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QStyledItemDelegate>

#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"

namespace {

// The open port list names each port with what it is; the closed one, narrow in its page, only
// with the port's name, the device standing beside it.
class OpenPortListText final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // Only the open popup uses the delegate; the closed box paints the display text, the port's
    // name, by itself.
    option->text = index.data(PortPage::kOpenListTextRole).toString();
  }
};

// Fills a list without telling anyone that its choice changed.
void FillList(QComboBox& list, const std::vector<std::string>& items, int32_t chosen) {
  // Without the blocker, clear and the first addItem would report positions -1 and 0 to
  // OnPortChosen before the real choice is set.
  const QSignalBlocker quiet(list);
  list.clear();
  for (const std::string& item : items) {
    list.addItem(QString::fromStdString(item));
  }
  // A chosen of -1 leaves no entry selected.
  list.setCurrentIndex(chosen);
}

}  // namespace

PortPage::PortPage(QWidget& parent)
    : QFrame(&parent), controls_(kPortPageTemplate, *this, SinkPage(*this)) {
  // Created after the controls, the panel lies above them, and it is placed inside the sunken
  // edge.
  panel_ = new UploadPanel(*this);
  panel_->move(contentsRect().topLeft());
  auto& portList = controls_.Get<QComboBox>(kPortList);
  portList.setItemDelegate(new OpenPortListText(&portList));
}

void PortPage::Wire(WizardPresenter& wizard) {
  PortPagePresenter& port = wizard.Port();
  connect(&controls_.Get<QComboBox>(kPortList), &QComboBox::currentIndexChanged, this,
          [&port](int position) { port.OnPortChosen(position); });
  connect(&controls_.Get<QComboBox>(kBaudList), &QComboBox::currentIndexChanged, this,
          [&port](int position) { port.OnRateChosen(position); });
  connect(&controls_.Get<QComboBox>(kParityList), &QComboBox::currentIndexChanged, this,
          [&port](int position) { port.OnParityChosen(position); });
  connect(&DumpButton(), &QPushButton::clicked, this, [&wizard] { wizard.OnDump(); });
  panel_->Wire(wizard.Upload());
  WatchAdapters(port);
}

void PortPage::WatchAdapters(PortPagePresenter& port) {
  // With no descriptor there is no notifier, and adapters plugged in later are not noticed here.
  if (adapterWatch_.Descriptor() < 0) {
    return;
  }
  adapterNotifier_ =
      std::make_unique<QSocketNotifier>(adapterWatch_.Descriptor(), QSocketNotifier::Read);
  connect(adapterNotifier_.get(), &QSocketNotifier::activated, this, [this, &port] {
    // A wake-up that TakeChanges does not count as a change leaves the list alone.
    if (adapterWatch_.TakeChanges()) {
      port.RefreshPorts();
    }
  });
}

void PortPage::ShowPorts(const std::vector<PortListItem>& ports, int32_t chosen) {
  auto& portList = controls_.Get<QComboBox>(kPortList);
  std::vector<std::string> names;
  for (const PortListItem& item : ports) {
    names.push_back(item.name);
  }
  FillList(portList, names, chosen);
  // FillList added one entry per port in order, so positions here match ports.
  for (size_t position = 0; position < ports.size(); ++position) {
    const auto at = static_cast<int>(position);
    portList.setItemData(at, QString::fromStdString(PortListText(ports[position])),
                         kOpenListTextRole);
    portList.setItemData(at, QString::fromStdString(ports[position].device), Qt::ToolTipRole);
  }
  // sizeHintForColumn measures through the delegate, so the popup widens to its longer open-list
  // texts while the closed box keeps its width.
  portList.view()->setMinimumWidth(portList.view()->sizeHintForColumn(0));
}

void PortPage::ShowList(LineList list, const std::vector<std::string>& items, int32_t chosen) {
  // Any list other than Rate fills the parity list.
  FillList(controls_.Get<QComboBox>(list == LineList::Rate ? kBaudList : kParityList), items,
           chosen);
}

void PortPage::ShowChosenDevice(const std::string& text) {
  controls_.Get<QLabel>(kPortDeviceText).setText(QString::fromStdString(text));
}

void PortPage::ShowStatusLine1(const std::string& text) {
  controls_.Get<QLabel>(kStatusLine1).setText(QString::fromStdString(text));
}

void PortPage::ShowStatusLine2(const std::string& text) {
  controls_.Get<QLabel>(kStatusLine2).setText(QString::fromStdString(text));
}

void PortPage::ShowOpenFailure(const std::string& text) {
  auto& label = controls_.Get<QLabel>(kOpenFailureText);
  label.setText(QString::fromStdString(text));
  // Empty text hides the label instead of leaving a blank line.
  label.setVisible(!text.empty());
}

void PortPage::EnableDump(bool enabled) {
  DumpButton().setEnabled(enabled);
}

void PortPage::ShowListsAndDump(bool shown) {
  for (const int32_t id : {kDumpButton, kPortList, kBaudList, kParityList}) {
    // The status lines and the device text keep their visibility.
    controls_.Find(id)->setVisible(shown);
  }
}

QPushButton& PortPage::DumpButton() const {
  return controls_.Get<QPushButton>(kDumpButton);
}
