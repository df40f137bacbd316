// The window tests run in one QApplication on the offscreen platform.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>

namespace {

// The offscreen platform warns of every top-level window it cannot size by
// its hints; the rest of Qt's messages still reach the log.
QtMessageHandler qt_handler = nullptr;

void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.contains(QStringLiteral("propagateSizeHints"))) return;
  qt_handler(type, context, text);
}

// A test fails, it never hangs: a modal window that nothing answers (a box
// of Qt's own, say, which no hook scripts) is failed by name and closed once
// it has stood for longer than any test drives one.
class ModalWatchdog : public QObject {
 public:
  explicit ModalWatchdog(QObject* parent) : QObject(parent) {
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &ModalWatchdog::Check);
    timer->start(250);
  }

 private:
  static constexpr qint64 kLongestAnswerMs = 30'000;

  void Check() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != shown_) {
      shown_ = modal;
      since_.start();
      return;
    }
    if (modal == nullptr || since_.elapsed() < kLongestAnswerMs) return;
    QString text = modal->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) text += u'|' + box->text();
    ADD_FAILURE() << "a modal " << modal->metaObject()->className()
                  << " stood unanswered: " << text.toStdString();
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
    shown_ = nullptr;
  }

  QPointer<QWidget> shown_;
  QElapsedTimer since_;
};

}  // namespace

int main(int argc, char** argv) {
  qt_handler = qInstallMessageHandler(QuietHandler);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  new ModalWatchdog(&application);
  return RUN_ALL_TESTS();
}
