#include <gtest/gtest.h>

#include <QApplication>

// The wizard's tests need an application object before the first widget exists; this main
// makes one (on the offscreen platform unless one was chosen), then runs GoogleTest.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
