#include "console_capture.h"

#include <QTest>

class TestConsole : public QObject {
    Q_OBJECT
private slots:
    void linesAreEscapedAndRedacted()
    {
        const struct { QString text, printed; } cases[] = {
            {"a\x1b[2J\x1b[Hforged\r\nline\tend\x7f", "a\\x1b[2J\\x1b[Hforged\\x0d\\x0aline\\x09end\\x7f"},
            {QString::fromUtf8("C1 \xc2\x9b" "31m, but \xc3\xbc and \xf0\x9f\x99\x82 stay"), QString::fromUtf8("C1 \\x9b31m, but \xc3\xbc and \xf0\x9f\x99\x82 stay")},
            {QString::fromUtf8("file \xe2\x80\xae" "fdp.exe \xe2\x81\xa6x"), "file \\u202efdp.exe \\u2066x"},
            {"running on http://user:secret@127.0.0.1:11434/", "running on http://***@127.0.0.1:11434/"},
            {"to https://a:b@c@host/p?q=x@y and ftp://u@h", "to https://***@host/p?q=x@y and ftp://***@h"},
            {"mail someone@example.com at http://host/a@b", "mail someone@example.com at http://host/a@b"},
        };
        for (const auto& c : cases) {
            ConsoleCapture console;
            Console::line(c.text);
            QCOMPARE(console.lines, QStringList{c.printed});
        }
    }
};

QTEST_GUILESS_MAIN(TestConsole)
#include "test_console.moc"
