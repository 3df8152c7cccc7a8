#include <QTest>
class W : public QObject { Q_OBJECT private slots: void none() {} };
QTEST_MAIN(W)
#include "windows_window_test.moc"
