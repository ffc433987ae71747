// SPDX-License-Identifier: MIT
// The one option parser of q9layout and q9layout-render on its own: every
// way of giving a value, what ends the options, what is refused and how an
// argument is echoed; a command line checked against a row of the command
// table; and what completion is told for each place on a line.

#include "fileservice/OneLine.h"
#include "q9layout/CommandLine.h"
#include "q9layout/CommandSpec.h"
#include "q9layout/Completion.h"
#include "q9layout/RenderSpec.h"

#include <QtTest>

namespace {

// The third field decides how a value is treated: with "output file" set, a missing value is
// called a file name and an empty one is refused, while "scale" with a null there takes an empty
// value. The 0 means there is no short form.
const std::vector<OptionSpec> Options = {
    {"output", 'o', "output file"},
    {"scale", 0, nullptr},
};

// What a parse gave, as one line to compare: "error: ..." or the operands,
// the values and help.
QString shown(const ParsedCommandLine &parsed)
{
    // An error hides whatever was read before it, so a row that expects an error says nothing
    // about operands or values.
    if (!parsed.ok())
        return QStringLiteral("error: ") + QString::fromStdString(parsed.error);
    QStringList parts;
    // The brackets make an empty operand visible and tell an operand "-o" from an option.
    for (const std::string &operand : parsed.operands)
        parts << QStringLiteral("[%1]").arg(QString::fromStdString(operand));
    // No row expects two values at once, so the order in which they come out is not pinned by
    // these tests.
    for (const auto &[name, value] : parsed.values)
        parts << QStringLiteral("%1=[%2]").arg(QString::fromStdString(name),
                                               QString::fromStdString(value));
    if (parsed.help)
        parts << QStringLiteral("help");
    return parts.join(u' ');
}

// A command of two operands, the second optional, with an option of each
// kind, beside render's own row.
const CommandSpec &sampleSpec()
{
    // Built on the first call and kept, so completion() can hold its address in a list beside that
    // of renderSpec().
    static const CommandSpec spec{
        "sample",
        "a sample",
        {{"TEXT", ValueKind::Text}, {"FOLDER", ValueKind::Folder, false}},
        1,
        {{{"input", 'i', "input file"}, "IN", ValueKind::Layout, "read this", false, true},
         {{"level", 0, nullptr}, "N", ValueKind::Free, "how much", true}},
        "A sample.\n"};
    return spec;
}

const CommandSpec &specNamed(const QString &name)
{
    // Any name but "render" picks the sample, so a misspelt command in a row would quietly be
    // tested against the wrong spec.
    return name == u"render" ? renderSpec() : sampleSpec();
}

std::vector<std::string> words(const QStringList &list)
{
    std::vector<std::string> out;
    for (const QString &word : list)
        out.push_back(word.toStdString());
    return out;
}

} // namespace

// Qt Test runs each slot that has a _data partner once for every row, and QFETCH reads the columns
// by name, so column names and variable names must agree. parse() works on the bare option list,
// invocation() adds the checks of a command's spec, and completion() hands over unfinished lines.
// Only usage() has no table.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void oneLineEscapes_data();
    void oneLineEscapes();
    void invocation_data();
    void invocation();
    void usage();
    void completion_data();
    void completion();
};

void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");

    QTest::newRow("-o FILE") << QStringList{"a", "-o", "b"} << "[a] output=[b]";
    QTest::newRow("-oFILE") << QStringList{"-ob", "a"} << "[a] output=[b]";
    QTest::newRow("--output FILE") << QStringList{"a", "--output", "b"} << "[a] output=[b]";
    QTest::newRow("--output=FILE") << QStringList{"--output=b", "a"} << "[a] output=[b]";
    // Only the first '=' splits name from value, so the second one belongs to the value.
    QTest::newRow("--output==x") << QStringList{"--output==x"} << "output=[=x]";
    // An option that needs a value takes the next word whatever it looks like; "--scale" becomes
    // the output name here and no scale is set.
    QTest::newRow("value that looks like an option")
        << QStringList{"-o", "--scale"} << "output=[--scale]";
    QTest::newRow("long option, no short") << QStringList{"--scale=3", "a"} << "[a] scale=[3]";
    QTest::newRow("empty value allowed") << QStringList{"--scale", ""} << "scale=[]";
    // A lone dash is no option: it passes both as an operand and as a value.
    QTest::newRow("- is an operand") << QStringList{"-", "-o", "-"} << "[-] output=[-]";
    // After "--" even "--help" is an operand, so the expected line has it in brackets and no help
    // at the end.
    QTest::newRow("-- ends the options") << QStringList{"--", "-o", "--help"} << "[-o] [--help]";
    QTest::newRow("help") << QStringList{"a", "-h"} << "[a] help";
    QTest::newRow("--help") << QStringList{"--help"} << "help";
    QTest::newRow("nothing") << QStringList{} << "";

    // Both ways of giving a value count towards the same option, and the message names the option
    // without its glued value.
    QTest::newRow("-o twice") << QStringList{"-o", "a", "-ob"} << "error: '-o' given twice";
    // The two spellings are one option. The message uses the second spelling, the one that was
    // refused.
    QTest::newRow("-o, then --output")
        << QStringList{"-o", "a", "--output=b"} << "error: '--output' given twice";
    // Taken by the glued form this would mean a file named "=b", so it is refused and the message
    // offers both clear spellings.
    QTest::newRow("-o=FILE") << QStringList{"-o=b"}
                             << "error: '-o=b' is unclear; write '-o FILE' or '--output=FILE'";
    QTest::newRow("-o at the end") << QStringList{"a", "-o"} << "error: '-o' needs a file name";
    QTest::newRow("--scale at the end")
        << QStringList{"--scale"} << "error: '--scale' needs a value";
    // The separate and the "=" form must both reach the empty check, hence the two rows.
    QTest::newRow("-o ''") << QStringList{"-o", ""} << "error: the output file name is empty";
    QTest::newRow("--output=") << QStringList{"--output="}
                               << "error: the output file name is empty";
    QTest::newRow("unknown short") << QStringList{"-x"} << "error: unknown option '-x'";
    // The name is cut at the '=' before it is echoed, so the value does not show in the message.
    QTest::newRow("unknown long, with value")
        << QStringList{"--size=3"} << "error: unknown option '--size'";
    QTest::newRow("a prefix is no abbreviation")
        << QStringList{"--out", "b"} << "error: unknown option '--out'";
    // The line feed is echoed as the four characters \x0a, which keeps the message on one line.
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
    // Comparing one string checks error, operands, values and help together, so something extra in
    // the result fails the row as well.
    QCOMPARE(shown(parseCommandLine(words, Options)), expected);
}

void TestCommandLine::oneLineEscapes_data()
{
    // The columns are byte arrays because one row is not valid UTF-8 and would not survive a trip
    // through QString.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("plain") << QByteArray("stage.bin") << QByteArray("stage.bin");
    QTest::newRow("line end and tab") << QByteArray("a\nb\tc") << QByteArray("a\\x0ab\\x09c");
    // Only the control bytes 1b and 7f are rewritten; the printable "[31m" between them stays.
    QTest::newRow("escape and delete")
        << QByteArray("\x1b[31m\x7f") << QByteArray("\\x1b[31m\\x7f");
    // The length 3 is needed, as the array would otherwise end at the zero byte and hold just "a".
    QTest::newRow("zero byte") << QByteArray("a\0b", 3) << QByteArray("a\\x00b");
    // Bytes from 80 up pass through unchanged, whether or not they form UTF-8, so a file name in
    // another encoding keeps its bytes.
    QTest::newRow("bytes that are not UTF-8")
        << QByteArray("\xff\xfe.bin") << QByteArray("\xff\xfe.bin");
    QTest::newRow("UTF-8") << QByteArray("étage") << QByteArray("étage");
}

void TestCommandLine::oneLineEscapes()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, line);
    // The view gets its size explicitly, so that a zero byte in the middle does not cut the text
    // short.
    QCOMPARE(QByteArray::fromStdString(oneLine(std::string_view(text.constData(), text.size()))),
             line);
}

// Errors found here start with the command's name, even those of the option parser, as the
// "--level" row shows.
void TestCommandLine::invocation_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");

    QTest::newRow("render, good") << "render" << QStringList{"a", "-o", "b"} << "[a] output=[b]";
    QTest::newRow("render, no layout")
        << "render" << QStringList{"-o", "b"} << "error: render: takes one LAYOUT, got 0";
    QTest::newRow("render, two layouts")
        << "render" << QStringList{"a", "c", "-o", "b"} << "error: render: takes one LAYOUT, got 2";
    // A missing required option is named by its short form where it has one; sample's "--level",
    // which has none, is named by the long form.
    QTest::newRow("render, no output")
        << "render" << QStringList{"a"} << "error: render: no -o OUT.png given";
    QTest::newRow("render, empty layout name")
        << "render" << QStringList{"", "-o", "b"} << "error: render: the LAYOUT name is empty";
    // Layout and old layout would both read standard input, which can be consumed only once. The
    // dash counts the same through "--diff=" as through an operand.
    QTest::newRow("render, - twice through --diff")
        << "render" << QStringList{"-", "--diff=-", "-o", "b"}
        << "error: render: only one input may be '-', standard input";
    // An output dash does not read, so together with one input dash it is accepted.
    QTest::newRow("render, - as layout and as output")
        << "render" << QStringList{"-", "-o", "-"} << "[-] output=[-]";
    // Without the help flag this line would fail twice over, for want of a layout and of an
    // output.
    QTest::newRow("render, help skips the checks") << "render" << QStringList{"--help"} << "help";
    QTest::newRow("render, an option of another command")
        << "render" << QStringList{"a", "-o", "b", "--level=2"}
        << "error: render: unknown option '--level'";
    QTest::newRow("sample, optional operand left out")
        << "sample" << QStringList{"t", "--level", "1"} << "[t] level=[1]";
    QTest::newRow("sample, three operands")
        << "sample" << QStringList{"t", "f", "g", "--level", "1"}
        << "error: sample: takes TEXT and FOLDER at most, got 3";
    // An empty word is an operand that was given, not one left out, so being optional does not
    // excuse it.
    QTest::newRow("sample, empty optional operand")
        << "sample" << QStringList{"t", "", "--level", "1"}
        << "error: sample: the FOLDER name is empty";
    // Two dashes, but only TEXT counts as an input; a FOLDER operand does not, so the limit of one
    // is kept.
    QTest::newRow("sample, - as a folder is no input")
        << "sample" << QStringList{"-", "-", "--level", "1"} << "[-] [-] level=[1]";
    QTest::newRow("sample, - as text and input")
        << "sample" << QStringList{"-", "-i", "-", "--level", "1"}
        << "error: sample: only one input may be '-', standard input";
    QTest::newRow("sample, required long option")
        << "sample" << QStringList{"t"} << "error: sample: no --level N given";
}

void TestCommandLine::invocation()
{
    QFETCH(QString, command);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    QCOMPARE(shown(parseInvocation(specNamed(command), words(arguments))), expected);
}

void TestCommandLine::usage()
{
    QCOMPARE(QString::fromStdString(usageLine(renderSpec())),
             "render LAYOUT -o OUT.png [--scale N] [--background '#RRGGBB'] [--pictures DIR] "
             "[--diff OLD]");
    // Brackets mark what may be left out. Options keep the order of the spec, so the optional -i
    // stands before the required --level.
    QCOMPARE(QString::fromStdString(usageLine(sampleSpec())),
             "sample TEXT [FOLDER] [-i IN] --level N");
    // Broken before an option only, each line within the width.
    const QString wrapped = QString::fromStdString(wrappedUsage(renderSpec(), 2, 60));
    // The first line is 36 characters long and the next option would add 25, making 61, one over
    // the width of 60. Later lines start with 9 blanks: the 2 passed in and the 7 of "render ".
    // The first line carries no indent of its own.
    QCOMPARE(wrapped, "render LAYOUT -o OUT.png [--scale N]\n"
                      "         [--background '#RRGGBB'] [--pictures DIR]\n"
                      "         [--diff OLD]");
    const QString help = QString::fromStdString(commandHelp(sampleSpec()));
    QVERIFY2(
        help.startsWith(u"usage: q9layout sample TEXT [FOLDER] [-i IN] --level N\n\nA sample.\n"),
        qPrintable(help));
    // The newlines at both ends make this match a whole line, and so pin the column where the
    // description starts.
    QVERIFY2(help.contains(u"\n  -i, --input=IN          read this\n"), qPrintable(help));
    // With no short form, six blanks take the place of "  -i, ", so the long names line up.
    QVERIFY2(help.contains(u"\n      --level=N           how much\n"), qPrintable(help));
    QVERIFY2(help.endsWith(u"\n  -h, --help              print this help\n"), qPrintable(help));
}

// The last word is the one being completed, and an empty one means a new word has begun. The
// answer's first line has three fields split by tabs: the kind, the part of the word before the
// value, and what is wanted there. The lines after it hold the choices or a file pattern.
void TestCommandLine::completion_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("answer"); // its lines joined by '|'

    // Each scale step adds 1536 pixels a side, so scale 8 gives 8 * 1536 = 12288.
    const QString scales =
        QStringLiteral("1\t1536 x 1536 pixels|2\t3072 x 3072 pixels|3\t4608 x 4608 pixels|"
                       "4\t6144 x 6144 pixels|5\t7680 x 7680 pixels|6\t9216 x 9216 pixels|"
                       "7\t10752 x 10752 pixels|8\t12288 x 12288 pixels");
    QTest::newRow("nothing yet")
        << QStringList{}
        << "words\t\tcommand|render\tdraw a layout into a PNG file|sample\ta sample";
    // "re" gets the same answer as no word at all: the list is not narrowed by what has been
    // typed.
    QTest::newRow("the command word")
        << QStringList{"re"}
        << "words\t\tcommand|render\tdraw a layout into a PNG file|sample\ta sample";
    // "--version" is offered only here, before a command; the option lists inside a command leave
    // it out.
    QTest::newRow("an option first")
        << QStringList{"-"}
        << "words\t\toption|-h\tprint the help|--help\tprint the help|--version\tprint the version";
    QTest::newRow("unknown command") << QStringList{"frob", ""} << "none\t\t";
    QTest::newRow("render's layout") << QStringList{"render", ""} << "files\t\tLAYOUT|*.bin";
    QTest::newRow("after the layout") << QStringList{"render", "a", ""} << "none\t\t";
    QTest::newRow("-o FILE") << QStringList{"render", "a", "-o", ""} << "files\t\tOUT.png|*.png";
    QTest::newRow("--output FILE")
        << QStringList{"render", "a", "--output", "p"} << "files\t\tOUT.png|*.png";
    // The second field repeats "--output=" because the file name is only the rest of the word;
    // with a separate value it is empty.
    QTest::newRow("--output=FILE")
        << QStringList{"render", "a", "--output=p"} << "files\t--output=\tOUT.png|*.png";
    QTest::newRow("-oFILE") << QStringList{"render", "a", "-op"} << "files\t-o\tOUT.png|*.png";
    QTest::newRow("--scale=") << QStringList{"render", "a", "--scale="}
                              << "words\t--scale=\tN|" + scales;
    QTest::newRow("--scale N") << QStringList{"render", "--scale", ""} << "words\t\tN|" + scales;
    QTest::newRow("--pictures") << QStringList{"render", "--pictures", ""} << "folders\t\tDIR";
    QTest::newRow("--background, free text")
        << QStringList{"render", "--background", ""} << "none\t\t'#RRGGBB'";
    QTest::newRow("--diff=") << QStringList{"render", "--diff=o"} << "files\t--diff=\tOLD|*.bin";
    QTest::newRow("an unknown option's value") << QStringList{"render", "--size="} << "none\t\t";
    // "old.bin" and "x.png" are values, so they must not be counted as operands; LAYOUT is still
    // the next one wanted.
    QTest::newRow("a value taken, then the layout")
        << QStringList{"render", "--diff", "old.bin", "-o", "x.png", ""} << "files\t\tLAYOUT|*.bin";
    QTest::newRow("a value glued, then the layout")
        << QStringList{"render", "--diff=old.bin", "-ox.png", ""} << "files\t\tLAYOUT|*.bin";
    // Giving an option in one form removes both: after "-o", neither "-o" nor "--output" is
    // listed.
    QTest::newRow("options given are not offered again")
        << QStringList{"render",       "a",       "-o",     "x", "--scale=2",
                       "--background", "#000000", "--diff", "o", "--"}
        << "words\t\toption|--pictures\tthe folder of the tile pictures|-h\tprint the help|"
           "--help\tprint the help";
    QTest::newRow("after --, a dash is an operand")
        << QStringList{"render", "--", "-x"} << "files\t\tLAYOUT|*.bin";
    QTest::newRow("the second operand, a folder")
        << QStringList{"sample", "t", "--level", "1", ""} << "folders\t\tFOLDER";
    QTest::newRow("the first operand, a text")
        << QStringList{"sample", "-i", "x", ""} << "files\t\tTEXT|*.txt";
    // The word under the cursor does not count as given, nor is it taken as waiting for a value,
    // so "-i" stays in the list.
    QTest::newRow("-i as typed is offered again")
        << QStringList{"sample", "-i"}
        << "words\t\toption|-i\tread this|--input\tread this|--level\thow much|-h\tprint the "
           "help|--help\tprint the help";
}

void TestCommandLine::completion()
{
    QFETCH(QStringList, words);
    QFETCH(QString, answer);
    const std::vector<const CommandSpec *> commands = {&renderSpec(), &sampleSpec()};
    // The leading :: is needed because the fetched list named words hides the function of that
    // name.
    QString got = QString::fromStdString(completionAnswer(commands, ::words(words)));
    // The final newline is checked and then dropped, since it would otherwise turn into a '|' at
    // the end.
    QVERIFY2(got.endsWith(u'\n'), qPrintable(got));
    got.chop(1);
    QCOMPARE(got.replace(u'\n', u'|'), answer);
}

// This makes a main() with no GUI application, so the test needs no display. The moc file has to
// be included below because the Q_OBJECT class lives in a .cpp file.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
