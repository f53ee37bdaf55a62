// The interface language: chosen from --lang or the locale, English loaded from the program's
// own catalogue, and every text of the catalogues translated.
#include "gui/app/application.h"
#include "platform/translations.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

namespace vc::gui {
namespace {

TEST(Language, ChosenFromTheCommandLineOrTheLocale) {
    struct Case {
        QString value, language;
    };
    // Region and case are dropped, so zh_CN gives zh and EN gives en; an unsupported language such
    // as fr gives empty, as does no value.
    for (const Case& c : {Case{"zh", "zh"}, Case{"zh_CN", "zh"}, Case{"EN", "en"}, Case{"en_GB", "en"},
                          Case{"fr", ""}, Case{"", ""}})
        EXPECT_EQ(i18n::ParseLanguage(c.value), c.language) << c.value.toStdString();
    // Any locale that is not Chinese falls back to English: C and de_DE both give en, while zh_TW
    // still gives zh.
    EXPECT_EQ(i18n::LanguageForLocale("zh_TW.UTF-8"), "zh");
    EXPECT_EQ(i18n::LanguageForLocale("de_DE.UTF-8"), "en");
    EXPECT_EQ(i18n::LanguageForLocale("C"), "en");

    StartOptions options;
    int code = -1;
    // options and code are reused across the calls; each refused command line sets code to 2.
    EXPECT_TRUE(ParseStartOptions({"videoconverter", "--lang", "en"}, options, code));
    EXPECT_EQ(options.language, "en");
    EXPECT_FALSE(ParseStartOptions({"videoconverter", "--lang", "fr"}, options, code));
    EXPECT_EQ(code, 2);
    EXPECT_FALSE(ParseStartOptions({"videoconverter", "--bogus"}, options, code));
    EXPECT_EQ(code, 2);
}

TEST(Language, EnglishComesFromTheEmbeddedCatalogueAndChineseIsTheSource) {
    auto& app = *QCoreApplication::instance();
    ASSERT_TRUE(i18n::InstallTranslations(app, "en"));
    EXPECT_EQ(i18n::CurrentLanguage(), "en");
    // With English installed, the Chinese source text is translated; with zh installed, the same
    // call returns the source unchanged.
    EXPECT_EQ(QCoreApplication::translate("vc::TaskTexts", "任务列表"), "Task List");
    ASSERT_TRUE(i18n::InstallTranslations(app, "zh"));
    EXPECT_EQ(QCoreApplication::translate("vc::TaskTexts", "任务列表"), "任务列表");
}

// Dates in the lists read in the interface's language, whatever the system locale speaks.
TEST(Language, DatesFollowTheInterfaceLanguage) {
    auto& app = *QCoreApplication::instance();
    const QDate date(2026, 12, 11);
    ASSERT_TRUE(i18n::InstallTranslations(app, "zh"));
    // Installing a language also sets the default QLocale, which the month names below are read
    // through.
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
    EXPECT_FALSE(QLocale().toString(date, "MMMM").contains("Dec"))
        << QLocale().toString(date, "MMMM").toStdString();
    ASSERT_TRUE(i18n::InstallTranslations(app, "en"));
    EXPECT_EQ(QLocale().language(), QLocale::English);
    EXPECT_EQ(QLocale().toString(date, "MMMM"), "December");
    EXPECT_EQ(i18n::LocaleForLanguage("zh").language(), QLocale::Chinese);
    // The interface is left in Chinese when the test ends.
    ASSERT_TRUE(i18n::InstallTranslations(app, "zh"));
}

// A text added to a window without its English would show Chinese in the English interface.
TEST(Language, EveryCatalogueTextHasItsTranslation) {
    // The .ts files are read from the source tree, so every text in the catalogues is checked,
    // whether or not it is built into the program.
    const QDir dir(QString::fromStdString((test::SourceDir() / "src/gui/i18n").string()));
    const QStringList files = dir.entryList({"*.ts"}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        QXmlStreamReader xml(&file);
        QString context, source;
        while (!xml.atEnd()) {
            // Only start tags are handled; the last name and source seen are kept for the message
            // of the next translation.
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"name") {
                context = xml.readElementText();
            } else if (xml.name() == u"source") {
                source = xml.readElementText();
            } else if (xml.name() == u"translation") {
                // A translation marked unfinished or obsolete fails even when it has text, and so
                // does one that is only blank.
                const bool unfinished = xml.attributes().value("type") == u"unfinished" ||
                                        xml.attributes().value("type") == u"obsolete";
                const QString text = xml.readElementText();
                EXPECT_TRUE(!unfinished && !text.trimmed().isEmpty())
                    << name.toStdString() << ": " << context.toStdString() << " \"" << source.toStdString()
                    << "\" has no English";
            }
        }
        // Checked after the loop, so a malformed file is reported even when no entry failed.
        EXPECT_FALSE(xml.hasError()) << name.toStdString() << ": " << xml.errorString().toStdString();
    }
}

} // namespace
} // namespace vc::gui
