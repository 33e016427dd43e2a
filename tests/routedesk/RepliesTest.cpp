// The service's replies, the list's order, the clipboard's login text and
// the names and bytes of the exchanged files.
#include "routedesk/model/FileSorting.h"
#include "routedesk/model/LoginText.h"
#include "routedesk/model/ServiceClient.h"
#include "routedesk/model/ServiceReplies.h"
#include "routedesk/model/WplFiles.h"

#include "../support/HiddenNames.h"

#include <gtest/gtest.h>

using namespace routedesk;

// Per the cases, commas separate elements, and a doubled comma, a leading comma or a bare trailing
// comma gives an empty one. Blanks, tabs and line breaks also separate elements but add no empty
// one. Quotes group text that holds commas and blanks, a doubled quote inside stands for one
// quote, an unclosed quote runs to the end, and text right after a closing quote starts a new
// element.
TEST(ElementSplitTest, FollowsTheCommaTextRule)
{
    struct Case {
        const char *reply;
        QStringList elements;
    } cases[] = {
        {"", {}},
        {"a,b", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {"a, ", {"a"}},
        {"  a , b", {"a", "b"}},
        {"a b", {"a", "b"}},
        {"\"a b, c\",d", {"a b, c", "d"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"\"open", {"open"}},
        {"\"x\"y,z", {"x", "y", "z"}},
        {",a", {"", "a"}},
        {"a\tb\r\nc", {"a", "b", "c"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitElements(QString::fromUtf8(c.reply)), c.elements) << c.reply;
    // A NUL ends the text.
    EXPECT_EQ(SplitElements(QStringView(u"a,b\0c,d", 7)), QStringList({"a", "b"}));
}

// Rows are title, points, date and file number; the nine elements here are 1 + 2 × 4, which gives
// two rows.
TEST(ListReplyTest, GroupsOfFourAfterTheFirstElement)
{
    const ListReply two = ParseListReply(u"0,\"Lake loop\",3,\"2024-05-01\",17,alpha,12,2023-11-20,4");
    ASSERT_EQ(two.result, ListReply::Ok);
    ASSERT_EQ(two.rows.size(), 2);
    EXPECT_EQ(two.rows[0].title, "Lake loop");
    EXPECT_EQ(two.rows[0].fileNumber, "17");
    EXPECT_EQ(two.rows[1].points, "12");

    // A lone 0 is a list with no rows.
    const ListReply none = ParseListReply(u"0");
    EXPECT_EQ(none.result, ListReply::Ok);
    EXPECT_TRUE(none.rows.isEmpty());

    // Six elements leave five after the 0, which is not a multiple of four.
    EXPECT_EQ(ParseListReply(u"0,a,1,d,2,x").result, ListReply::BadFormat);
    // An unquoted title with a blank splits into two elements.
    EXPECT_EQ(ParseListReply(u"0,Lake loop,3,d,17").result, ListReply::BadFormat);
    // A '#' reply and an empty reply are failures, not refusals.
    EXPECT_EQ(ParseListReply(u"# Login failed").result, ListReply::Failed);
    EXPECT_EQ(ParseListReply(u"").result, ListReply::Failed);
    // Words of 1 + 4k elements are a refusal, not a file.
    EXPECT_EQ(ParseListReply(u"Invalid key for user pilot7").result, ListReply::Refused);
    // A leading element other than 0 refuses even when the count would fit one row.
    EXPECT_EQ(ParseListReply(u"1,a,1,d,2").result, ListReply::Refused);
}

TEST(DownloadReplyTest, ZeroFirstThenTheLines)
{
    const DownloadReply ok = ParseDownloadReply(u"0,\"[General]\",\"Name=a, b\"");
    ASSERT_EQ(ok.result, DownloadReply::Ok);
    EXPECT_EQ(ok.lines, QStringList({"[General]", "Name=a, b"}));
    // Any first element other than 0 refuses, the HTML page included; '#' text and empty text
    // fail.
    EXPECT_EQ(ParseDownloadReply(u"1,\"[General]\"").result, DownloadReply::Refused);
    EXPECT_EQ(ParseDownloadReply(u"# ERROR404").result, DownloadReply::Failed);
    EXPECT_EQ(ParseDownloadReply(u"").result, DownloadReply::Failed);
    EXPECT_EQ(ParseDownloadReply(u"<html><body>Access denied</body></html>").result, DownloadReply::Refused);
    // A 0 with no lines, or with only empty or blank ones, is Empty.
    for (const char16_t *empty : {u"0", u"0,", u"0,\"\", \" \""})
        EXPECT_EQ(ParseDownloadReply(empty).result, DownloadReply::Empty) << QString::fromUtf16(empty).toStdString();
}

TEST(EditReplyTest, SecondElementIsThePath)
{
    EXPECT_EQ(EditPagePath(u"0,/editor/17"), QString("/editor/17"));
    // No value when the second element is missing or the reply is '#' text.
    EXPECT_FALSE(EditPagePath(u"0").has_value());
    EXPECT_FALSE(EditPagePath(u"# no").has_value());
    // Only exactly "OK" accepts an upload.
    EXPECT_TRUE(UploadAccepted(u"OK"));
    for (const char16_t *other : {u"ok", u"Ok", u"OK ", u""})
        EXPECT_FALSE(UploadAccepted(other));
}

TEST(FileSortingTest, HeaderClicksAndRefresh)
{
    QList<FileRow> rows = {{"b", "x", "2024", "2"}, {"A", "12", "2022", "10"}, {"c", "3", "2023", "1"}};
    SortState state;
    // A first click ascends; points compare as numbers with 'x' as 0, so the order is b (0), c
    // (3), A (12).
    state.ColumnClicked(kColumnPoints);
    SortRows(rows, state);
    EXPECT_EQ(rows[0].title, "b");   // not a number: 0
    EXPECT_EQ(rows[2].title, "A");
    // The same column again turns to descending: A, c, b.
    state.ColumnClicked(kColumnPoints);
    EXPECT_TRUE(state.SortDescending);
    SortRows(rows, state);
    EXPECT_EQ(rows[0].title, "A");

    // A new column starts ascending again.
    state.ColumnClicked(kColumnTitle);
    EXPECT_FALSE(state.SortDescending);
    SortRows(rows, state);
    EXPECT_EQ(rows[0].title, "A");   // letter case ignored
    // File numbers are compared as text.
    state.ColumnClicked(kColumnFileNumber);
    // Compared as text, 1 < 10 < 2.
    SortRows(rows, state);
    EXPECT_EQ(rows[0].fileNumber, "1");
    EXPECT_EQ(rows[1].fileNumber, "10");

    // A refresh sorts newest first; a first click on the date then ascends.
    state.AfterRefresh();
    SortRows(rows, state);
    EXPECT_EQ(rows[0].date, "2024");
    state.ColumnClicked(kColumnDate);
    EXPECT_FALSE(state.SortDescending);
}

// Fields split at ':' and are trimmed of blanks and tabs. There must be three, or three and an
// empty fourth, with the second as the user and the third as the secret. The marker must appear
// with its exact case, anywhere, even as the secret.
TEST(LoginTextTest, MarkerAndExactlyThreeFields)
{
    struct Case {
        const char *text;
        bool taken;
        const char *user;
        const char *secret;
    } cases[] = {
        {"Route-Desk-API Magic: 4711 :\tab cd ", true, "4711", "ab cd"},
        {"Route-Desk-API Magic:4711:abc:", true, "4711", "abc"},
        {"Route-Desk-API Magic:4711:abc:def", false, "", ""},
        {"Route-Desk-API Magic:4711", false, "", ""},
        {"Some text:4711:abc", false, "", ""},
        {"route-desk-api magic:4711:abc", false, "", ""},
        {"x:4711:Route-Desk-API Magic", true, "4711", "Route-Desk-API Magic"},
    };
    for (const Case &c : cases) {
        const auto login = ParseLoginText(QString::fromUtf8(c.text));
        ASSERT_EQ(login.has_value(), c.taken) << c.text;
        if (login) {
            EXPECT_EQ(login->userId, c.user);
            EXPECT_EQ(login->secret, c.secret);
        }
    }
    // A trailing ':' adds no field, so ':' counts one; Field counts from 1.
    EXPECT_EQ(FieldCount(u""), 0);
    EXPECT_EQ(FieldCount(u":"), 1);
    EXPECT_EQ(Field(u"a:b:c:", 3), "c");
}

// Worked case: '../../etc/passwd' turns its slashes into '_' as '.._.._etc_passwd', then loses its
// leading dots; '..' leaves nothing and falls back to 'route'.
TEST(WplFilesTest, ProposedNamesStayInTheFolder)
{
    struct Case {
        const char *title;
        const char *name;
    } cases[] = {
        {"Lake loop", "Lake loop.wpl"},
        {"../../etc/passwd", "_.._etc_passwd.wpl"},
        {"..", "route.wpl"},
        {"/abs/path", "_abs_path.wpl"},
        {"a\\b", "a_b.wpl"},
        {".hidden", "hidden.wpl"},
        {"line\nbreak", "linebreak.wpl"},
        // The save dialog takes a quoted part as the name.
        {"Lake \"North\" loop", "Lake _North_ loop.wpl"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ProposedFileName(QString::fromUtf8(c.title)), c.name) << c.title;
    // For each hidden name in the shared table, the shown name plus '.wpl' must come out.
    for (const HiddenNameCase &c : kHiddenNameCases)
        EXPECT_EQ(ProposedFileName(QString::fromUtf8(c.name)), QString::fromUtf8(c.shown) + ".wpl") << c.name;
}

// Windows-1252 would turn a character it has no code for into '?': the
// upload names the first such character and where it stands instead.
TEST(WplFilesTest, AnUploadNamesACharacterWindows1252CannotHold)
{
    struct Case {
        const char *text; // UTF-8
        const char *problem;
    } cases[] = {
        {"Filename=K\u00F6nigssee\r\nName=\u20AC \u00E9\u0178\r\n", ""},
        {"Filename=\u0141\u00F3d\u017A\r\nX=1\r\n",
         "The character \"\u0141\" (U+0141) in the file's name has no code in Windows-1252, the service's character "
         "set; the file was not sent."},
        {"Filename=a\r\n[General]\r\nName=\u0151\u0141\r\n",
         "The character \"\u0151\" (U+0151) in line 2 has no code in Windows-1252, the service's character set; the "
         "file was not sent."},
        {"Filename=a\r\nName=b\u200Bc\r\n",
         "The character U+200B in line 1 has no code in Windows-1252, the service's character set; the file was not "
         "sent."},
        {"Filename=a\r\nName=\U0001F681\r\n",
         "The character \"\U0001F681\" (U+1F681) in line 1 has no code in Windows-1252, the service's character set; "
         "the file was not sent."},
    };
    // The invisible U+200B is named by its code alone, and U+1F681 as one code point rather than
    // two halves.
    for (const Case &c : cases)
        EXPECT_EQ(UploadCharsetProblem(QString::fromUtf8(c.text)), QString::fromUtf8(c.problem)) << c.text;
}

// Filename drops only the last extension ('my.route.wpl' gives 'my.route'), the byte E4 becomes ä,
// and every line, the last too, ends in CRLF.
TEST(WplFilesTest, UploadTextAndBodies)
{
    const QByteArray file = "[General]\r\nName=B\xe4r & co\r\nX=1";
    const QString text = UploadText(file, "/tmp/folder/my.route.wpl");
    EXPECT_EQ(text, QString::fromUtf8("Filename=my.route\r\n[General]\r\nName=B\xc3\xa4r & co\r\nX=1\r\n"));
    // The form value follows 'data=', with space, '&' and '=' percent-encoded and ä sent as the
    // single byte %E4.
    EXPECT_EQ(UploadFormBody(QString::fromLatin1("a b&c=\xe4")), QByteArray("data=a%20b%26c%3D%E4"));
    // A byte-order mark names UTF-8; lone CR and LF end lines too.
    EXPECT_EQ(FileLines("\xEF\xBB\xBF" "a\rb\nc\xc3\xa4"), QStringList({"a", "b", QString::fromUtf8("c\xc3\xa4")}));
    QString refused;
    // Each line is followed by CRLF and ä is written as the byte E4; refused stays empty when
    // everything fits.
    EXPECT_EQ(DownloadFileBytes({"x", QString::fromUtf8("\xc3\xa4")}, &refused), QByteArray("x\r\n\xe4\r\n"));
    EXPECT_EQ(refused, QString());
    // What the file cannot hold is named, never saved as '?'.
    DownloadFileBytes({"[General]", QString::fromUtf8("Mapfile=Łódź.jpg")}, &refused);
    EXPECT_EQ(refused, QString::fromUtf8("The character \"Ł\" (U+0141) in line 2 has no code in Windows-1252, the "
                                         "file's character set."));
}

TEST(ServiceAddressTest, ValuesAreEncodedAndPagesStayOnTheSite)
{
    const ServiceAddresses a{"http://host:81", "https://desk.example"};
    // The key 'k&id=9' is encoded as k%26id%3D9, so it cannot add its own id parameter.
    EXPECT_EQ(RequestUrl(a, "get_wpl.php", "me", "k&id=9", "17").toString(QUrl::FullyEncoded),
              "http://host:81/Routedesk/get_wpl.php?user=me&key=k%26id%3D9&id=17");
    // An empty script address or a file: address gives an invalid URL.
    EXPECT_FALSE(RequestUrl({"", ""}, "get_fields.php", "me", "k").isValid());
    EXPECT_FALSE(RequestUrl({"file:///etc", ""}, "get_fields.php", "me", "k").isValid());

    EXPECT_EQ(WebPageUrl(a, "/editor/17").toString(), "https://desk.example/editor/17");
    // Appended to the web address, a path that begins with '@', '.' or ':' would change the host
    // or port, so each one gives an invalid URL, as does an empty web address.
    EXPECT_FALSE(WebPageUrl(a, "@evil.example/x").isValid());
    EXPECT_FALSE(WebPageUrl(a, ".evil.example/x").isValid());
    EXPECT_FALSE(WebPageUrl(a, ":8080/x").isValid());
    EXPECT_FALSE(WebPageUrl({"", ""}, "/dashboard").isValid());
}
