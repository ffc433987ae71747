// SPDX-License-Identifier: MIT
// The one option parser of q9layout and q9layout-render on its own: every
// way of giving a value, what ends the options, what is refused and how an
// argument is echoed.

#include <CommandLine.h>

#include <QtTest>

namespace {

// Each table function lists inputs with the expected result, and Qt Test runs the slot of the same
// name without "_data" once for each row. The parse rows pass through shown(), which flattens a
// whole result to one string, so one comparison covers operands, values, help and error. The two
// options differ in what they declare: output has a short letter and a description, scale has
// neither, and the rows expect scale to take an empty value that output refuses.
const std::vector<OptionSpec> Options = {
    {"output", 'o', "output file"},
    {"scale", 0, nullptr},
};

// What a parse gave, as one line to compare: "error: ..." or the operands,
// the values and help.
QString shown(const ParsedCommandLine &parsed)
{
    // An error replaces the rest of the line, so a row that expects one says nothing about
    // operands or values read before it.
    if (!parsed.ok())
        return QStringLiteral("error: ") + QString::fromStdString(parsed.error);
    QStringList parts;
    for (const std::string &operand : parsed.operands)
        parts << QStringLiteral("[%1]").arg(QString::fromStdString(operand));
    // Values follow all operands, so "a -o b" and "-ob a" give the same line. The brackets keep an
    // empty value visible, as in "scale=[]". Passing both strings to one arg() call keeps a "%1"
    // inside a name from being replaced by the value.
    for (const auto &[name, value] : parsed.values)
        parts << QStringLiteral("%1=[%2]").arg(QString::fromStdString(name),
                                               QString::fromStdString(value));
    if (parsed.help)
        parts << QStringLiteral("help");
    return parts.join(u' ');
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void oneLineEscapes_data();
    void oneLineEscapes();
};

void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");

    QTest::newRow("-o FILE") << QStringList{"a", "-o", "b"} << "[a] output=[b]";
    QTest::newRow("-oFILE") << QStringList{"-ob", "a"} << "[a] output=[b]";
    QTest::newRow("--output FILE") << QStringList{"a", "--output", "b"} << "[a] output=[b]";
    QTest::newRow("--output=FILE") << QStringList{"--output=b", "a"} << "[a] output=[b]";
    // Only the first "=" splits name from value; the second belongs to the value.
    QTest::newRow("--output==x") << QStringList{"--output==x"} << "output=[=x]";
    QTest::newRow("value that looks like an option")
        << QStringList{"-o", "--scale"} << "output=[--scale]";
    QTest::newRow("long option, no short") << QStringList{"--scale=3", "a"} << "[a] scale=[3]";
    QTest::newRow("empty value allowed") << QStringList{"--scale", ""} << "scale=[]";
    QTest::newRow("- is an operand") << QStringList{"-", "-o", "-"} << "[-] output=[-]";
    // The "--" itself is not among the operands, and "--help" after it sets no help.
    QTest::newRow("-- ends the options") << QStringList{"--", "-o", "--help"} << "[-o] [--help]";
    QTest::newRow("help") << QStringList{"a", "-h"} << "[a] help";
    QTest::newRow("--help") << QStringList{"--help"} << "help";
    QTest::newRow("nothing") << QStringList{} << "";

    QTest::newRow("-o twice") << QStringList{"-o", "a", "-ob"} << "error: '-o' given twice";
    // Repeats count per option, not per spelling; the message quotes the later spelling without
    // its value.
    QTest::newRow("-o, then --output")
        << QStringList{"-o", "a", "--output=b"} << "error: '--output' given twice";
    QTest::newRow("-o=FILE") << QStringList{"-o=b"}
                             << "error: '-o=b' is unclear; write '-o FILE' or '--output=FILE'";
    QTest::newRow("-o at the end") << QStringList{"a", "-o"} << "error: '-o' needs a file name";
    QTest::newRow("--scale at the end")
        << QStringList{"--scale"} << "error: '--scale' needs a value";
    QTest::newRow("-o ''") << QStringList{"-o", ""} << "error: the output file name is empty";
    QTest::newRow("--output=") << QStringList{"--output="}
                               << "error: the output file name is empty";
    QTest::newRow("unknown short") << QStringList{"-x"} << "error: unknown option '-x'";
    QTest::newRow("unknown long, with value")
        << QStringList{"--size=3"} << "error: unknown option '--size'";
    QTest::newRow("a prefix is no abbreviation")
        << QStringList{"--out", "b"} << "error: unknown option '--out'";
    QTest::newRow("unknown, with a line end")
        << QStringList{"--bad\nline"} << "error: unknown option '--bad\\x0aline'";
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);

    std::vector<std::string> words;
    for (const QString &argument : arguments)
        words.push_back(argument.toStdString());
    // The words hold the arguments alone, without a program name in front.
    QCOMPARE(shown(parseCommandLine(words, Options)), expected);
}

void TestCommandLine::oneLineEscapes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("plain") << QByteArray("stage.bin") << QByteArray("stage.bin");
    // The expected "\x0ab" is the escape \x0a followed by the letter b.
    QTest::newRow("line end and tab") << QByteArray("a\nb\tc") << QByteArray("a\\x0ab\\x09c");
    QTest::newRow("escape and delete")
        << QByteArray("\x1b[31m\x7f") << QByteArray("\\x1b[31m\\x7f");
    // The length is given because the constructor would otherwise stop at the zero byte.
    QTest::newRow("zero byte") << QByteArray("a\0b", 3) << QByteArray("a\\x00b");
    QTest::newRow("bytes that are not UTF-8")
        << QByteArray("\xff\xfe.bin") << QByteArray("\xff\xfe.bin");
    QTest::newRow("UTF-8") << QByteArray("étage") << QByteArray("étage");
}

void TestCommandLine::oneLineEscapes()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, line);
    // Compared as bytes: a QString would turn the invalid UTF-8 of one row into replacement
    // characters and hide a difference.
    QCOMPARE(QByteArray::fromStdString(oneLine(std::string_view(text.constData(), text.size()))),
             line);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
