#include "ui/port_page.h"

#include <QComboBox>

#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"

PortPage::PortPage(QWidget& parent, DialogService& dialogs, const UpgradeSettingsRecord& settings,
                   std::shared_ptr<Link> line, QPushButton& wizardNext,
                   std::shared_ptr<UiGate> gate)
    : QFrame(&parent),
      dialogs_(dialogs),
      settings_(settings),
      line_(std::move(line)),
      controls_(kPortPageTemplate, *this, SinkPage(*this)) {
  panel_ = new UploadPanel(*this, dialogs, wizardNext, std::move(gate),
                           [this] { RestoreAfterUpload(); });
  panel_->move(contentsRect().topLeft());
  FillLists();
  connect(&controls_.Get<QComboBox>(kPortList), &QComboBox::currentIndexChanged, this,
          &PortPage::OnPortChosen);
  connect(&controls_.Get<QComboBox>(kBaudList), &QComboBox::currentIndexChanged, this,
          &PortPage::OnBaudChosen);
  connect(&controls_.Get<QComboBox>(kParityList), &QComboBox::currentIndexChanged, this,
          &PortPage::OnParityChosen);
  connect(&DumpButton(), &QPushButton::clicked, this, &PortPage::OnDump);
}

void PortPage::FillLists() {
  auto& baudList = controls_.Get<QComboBox>(kBaudList);
  for (const uint32_t rate : BaudRates) {
    baudList.addItem(QString::number(rate));
  }
  baudList.setCurrentIndex(baudListIndex_);
  auto& parityList = controls_.Get<QComboBox>(kParityList);
  for (const char* name : ParityNames) {
    parityList.addItem(QString::fromLatin1(name));
  }
  parityList.setCurrentIndex(parityListIndex_);
  auto& portList = controls_.Get<QComboBox>(kPortList);
  for (int32_t number = 1; number <= kPortCount; ++number) {
    portList.addItem(QStringLiteral("COM%1").arg(number));
    // The device the port stands for on this system, from setting.txt or the default.
    portList.setItemData(number - 1, QString::fromStdString(PortDevice(settings_, number)),
                         Qt::ToolTipRole);
  }
  portList.setCurrentIndex(portListIndex_);
}

void PortPage::OnPortChosen(int position) {
  if (position >= 0 && position < kPortCount) {
    portListIndex_ = position;
  }
}

void PortPage::OnBaudChosen(int position) {
  if (position >= 0 && static_cast<size_t>(position) < BaudRates.size()) {
    baudListIndex_ = position;
  }
}

void PortPage::OnParityChosen(int position) {
  if (position >= 0 && static_cast<size_t>(position) < ParityCodes.size()) {
    parityListIndex_ = position;
  }
}

platform::PortChoice PortPage::Choice() const {
  return ListedPortChoice(settings_, portListIndex_, baudListIndex_, parityListIndex_);
}

void PortPage::ClearStatus() {
  SetStatusLine1("");
  SetStatusLine2("");
  DumpButton().setEnabled(true);
}

void PortPage::SetStatusLine1(const std::string& text) {
  controls_.Get<QLabel>(kStatusLine1).setText(QString::fromStdString(text));
}

void PortPage::SetStatusLine2(const std::string& text) {
  controls_.Get<QLabel>(kStatusLine2).setText(QString::fromStdString(text));
}

std::string PortPage::StatusLine2() const {
  return controls_.Get<QLabel>(kStatusLine2).text().toStdString();
}

QPushButton& PortPage::DumpButton() const {
  return controls_.Get<QPushButton>(kDumpButton);
}

void PortPage::OnDump() {
  const auto path = dialogs_.AskSaveFile(kFlashFileFilter, kFlashFileExtension);
  if (!path) {
    return;
  }
  SetListsAndDumpVisible(false);
  panel_->StartUpload(*path, line_, Choice());
}

void PortPage::RestoreAfterUpload() {
  SetListsAndDumpVisible(true);
  SetStatusLine1("");
  SetStatusLine2("");
}

void PortPage::SetListsAndDumpVisible(bool visible) {
  for (const int32_t id : {kDumpButton, kPortList, kBaudList, kParityList}) {
    controls_.Find(id)->setVisible(visible);
  }
}
