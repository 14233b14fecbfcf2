// .syx files: the current configuration written as exactly the SysEx a send
// hands to the device, for other MIDI tools, and a .syx file (sent packets
// or a device dump) made a new configuration the way the import from the
// device makes one.

#include <QComboBox>
#include <QFileInfo>

#include "config_encoder.h"
#include "dialogs.h"
#include "form_main.h"
#include "form_main_texts.h"
#include "syx_file.h"

using namespace korvane;

namespace {

QString withSyxExtension(const QString& path) {
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".syx") : path;
}

// A configuration name as a file name: a slash would name a folder.
QString fileNameOf(QString name) {
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return name + QStringLiteral(".syx");
}

class BoxEncoderReport : public EncoderReport {
public:
    explicit BoxEncoderReport(std::string language) : language_(std::move(language)) {}
    void sendFactorZero(int) override { dialogs().message(fromStd(sendFactorZeroMessage(language_))); }
    void refused(const std::vector<EncodeProblem>& problems) override {
        dialogs().error(fromStd(refusalMessage(problems, language_)));
    }

private:
    std::string language_;
};

}  // namespace

void TFormMain::Menu_Export_Syx_Click() {
    if (!LibraryReady()) return;
    const QString name = CB_Set->currentText();
    if (name.isEmpty()) {
        dialogs().error(LibraryText("library.config.none_chosen"));
        return;
    }
    // Encoded before a file is asked for: a configuration that cannot be
    // sent cannot be exported either, and the user hears why at once.
    BoxEncoderReport report(language.toStdString());
    const EncodeResult encoded = korvane::KonfigurationSenden(*XMLkonfig, name.toStdString(), report);
    if (encoded.status == EncodeResult::Status::UnknownConfiguration) {
        dialogs().error(trText("main.no_configuration", language));
        return;
    }
    if (!encoded.ok()) return;
    const QString folder =
        SyxFolder.isEmpty() ? QFileInfo(fromStd(XMLkonfig->fileName().string())).absolutePath() : SyxFolder;
    const auto chosen =
        dialogs().saveFile(trText("syx.export.caption", language),
                           folder + QLatin1Char('/') + fileNameOf(name), trText("syx.filter", language));
    if (!chosen) return;
    const QString path = withSyxExtension(*chosen);
    SyxFolder = QFileInfo(path).absolutePath();
    const ByteString bytes = configurationSyx(encoded);
    if (const std::string why = writeSyxFile(path.toStdString(), bytes); !why.empty()) {
        dialogs().error(
            fromStd(textWithAll("syx.writeFailed", language.toStdString(), {path.toStdString(), why})));
        return;
    }
    dialogs().info(
        fromStd(textWithAll("syx.exported", language.toStdString(),
                            {std::to_string(encoded.packets.size()), std::to_string(bytes.size())})));
    ShowStatusNote(fromStd(textWithAll("syx.status.exported", language.toStdString(),
                                       {name.toStdString(), path.toStdString()})));
}

void TFormMain::Menu_Import_Syx_Click() {
    if (!LibraryReady()) return;
    const QString folder =
        SyxFolder.isEmpty() ? QFileInfo(fromStd(XMLkonfig->fileName().string())).absolutePath() : SyxFolder;
    const auto path =
        dialogs().openFile(trText("syx.import.caption", language), folder, trText("syx.filter", language));
    if (!path) return;
    SyxFolder = QFileInfo(*path).absolutePath();
    const SyxReading reading = readConfigurationSyxFile(path->toStdString());
    if (!reading.ok()) {
        const std::string lang = language.toStdString();
        dialogs().error(
            fromStd(textWithAll("syx.refused", lang, {path->toStdString(), reading.refusal->text(lang)})));
        return;
    }
    ImportPlanAsConfiguration(reading.configuration->plan, "syx.importNotes", "syx.label.import",
                              fromStd(syxConfigurationName(path->toStdString())));
}
