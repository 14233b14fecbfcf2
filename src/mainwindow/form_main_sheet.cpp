// Labels on the map, and the printed sheet of the current configuration.
//
// The labels say in a few characters what each element sends ("CC 7 · 1").
// They are taken from the document once per turn of the event loop after
// anything that may change them (an edit, undo, another configuration, the
// language), so a burst of changes costs one pass over the 64 elements.

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTimer>

#include "dialogs.h"
#include "editor_settings.h"
#include "file_io.h"
#include "form_main.h"
#include "form_main_texts.h"
#include "sheet_content.h"
#include "sheet_page.h"
#include "surface_map.h"

#ifdef KORVANE_PRINT
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#endif

using namespace korvane;

namespace {

const QString kLabelsSettingKey = QStringLiteral("Editor/MapLabels");

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

void TFormMain::BuildMapLabels() {
    MapLabels = new SurfaceLabels(pnBackground);
    // Over the element pictures, under the description, which the labels
    // leave free anyway.
    if (MemoDescription) MapLabels->stackUnder(MemoDescription);
    const bool shown = EditorSettings().value(kLabelsSettingKey, true).toBool();
    MapLabels->setVisible(shown);
    if (QAction* toggle = menuEntry(u"Menu_Labels_")) {
        toggle->setCheckable(true);
        toggle->setChecked(shown);
    }
}

bool TFormMain::MapLabelsShown() const { return MapLabels && !MapLabels->isHidden(); }

void TFormMain::Menu_Labels_Click() {
    QAction* toggle = menuEntry(u"Menu_Labels_");
    if (!toggle || !MapLabels) return;
    const bool shown = toggle->isChecked();
    EditorSettings().setValue(kLabelsSettingKey, shown);
    MapLabels->setVisible(shown);
    if (shown) RefreshMapLabels();
}

void TFormMain::ScheduleMapLabels() {
    if (MapLabelsDue || !MapLabels) return;
    MapLabelsDue = true;
    QTimer::singleShot(0, this, [this] { RefreshMapLabels(); });
}

void TFormMain::RefreshMapLabels() {
    MapLabelsDue = false;
    if (!MapLabels) return;
    sheet::MapLabels labels;
    if (XMLkonfig && XMLkonfig->isLoaded() && CB_Set)
        labels = sheet::mapLabels(*XMLkonfig, CB_Set->currentText().toStdString(), language.toStdString());
    for (int n = 0; n < kElementCount; ++n)
        MapLabels->setLabel(n, qs(labels.label[static_cast<std::size_t>(n)]));
    MapLabels->setRingLabel(qs(labels.ring));
}

void TFormMain::Menu_Sheet_Pdf_Click() { ExportSheet(0); }
void TFormMain::Menu_Sheet_Html_Click() { ExportSheet(1); }
void TFormMain::Menu_Sheet_Csv_Click() { ExportSheet(2); }

void TFormMain::ExportSheet(int kind) {
    if (!LibraryReady()) return;
    const QString set = CB_Set->currentText();
    if (set.isEmpty()) {
        dialogs().error(trText("sheet.no_configuration", language));
        return;
    }
    static constexpr const char* kCaptions[] = {"sheet.caption.pdf", "sheet.caption.html",
                                                "sheet.caption.csv"};
    static constexpr const char* kFilters[] = {"sheet.filter.pdf", "sheet.filter.html", "sheet.filter.csv"};
    static constexpr const char* kEndings[] = {".pdf", ".html", ".csv"};
    static constexpr sheet::SheetFileKind kKinds[] = {sheet::SheetFileKind::Pdf, sheet::SheetFileKind::Html,
                                                      sheet::SheetFileKind::Csv};
    const QString caption = trText(kCaptions[kind], language);
    const auto chosen =
        dialogs().saveFile(caption, QFileInfo(fromStd(XMLkonfig->fileName().string())).absolutePath(),
                           trText(kFilters[kind], language));
    if (!chosen) return;
    QString path = *chosen;
    // A name typed without its ending gets it, so the file opens in the
    // right program.
    if (sheet::sheetFileKind(path.toStdString()) != kKinds[kind]) path += QLatin1String(kEndings[kind]);

    const std::string lang = language.toStdString();
    const std::optional<sheet::SheetContent> content =
        sheet::sheetContent(*XMLkonfig, set.toStdString(), lang);
    if (!content) {
        dialogs().error(trText("sheet.no_configuration", language));
        return;
    }
    std::string bytes;
    if (kind == 0) {
        const QByteArray pdf = sheet::sheetPdf(*content, lang, sheet::paperFor(QLocale()));
        bytes.assign(pdf.constData(), static_cast<std::size_t>(pdf.size()));
    } else {
        bytes = kind == 1 ? sheet::sheetHtml(*content, lang) : sheet::sheetCsv(*content, lang);
    }
    if (const std::string error = detail::writeFileAtomically(path.toStdString(), bytes); !error.empty()) {
        dialogs().error(trTextWith("sheet.save_failed", language, path + QStringLiteral(": ") + qs(error)));
        return;
    }
    ShowStatusNote(trTextWith("sheet.saved", language, path));
}

void TFormMain::Menu_Sheet_Print_Click() {
#ifdef KORVANE_PRINT
    if (!LibraryReady()) return;
    const QString set = CB_Set->currentText();
    const std::string lang = language.toStdString();
    const std::optional<sheet::SheetContent> content =
        set.isEmpty() ? std::nullopt : sheet::sheetContent(*XMLkonfig, set.toStdString(), lang);
    if (!content) {
        dialogs().error(trText("sheet.no_configuration", language));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(sheet::paperFor(QLocale()));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(trTextWith("sheet.title", language, set));
    // The preview shows the page as it will come out; its print button
    // opens the system's print dialog.
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("SheetPreview"));
    preview.setWindowTitle(trTextWith("sheet.title", language, set));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&content, &lang](QPrinter* target) {
        QPainter painter(target);
        sheet::paintSheet(painter, target->pageLayout().paintRect(QPageLayout::Millimeter).size(), 3.0,
                          *content, lang);
    });
    preview.exec();
#endif
}
