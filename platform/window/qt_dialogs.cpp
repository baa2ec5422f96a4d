// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/window/qt_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

#include <algorithm>

namespace nivordo {

namespace {

// Lists the folders in the dialog's side bar; returns those it did not list already.
QList<QUrl> addPlaces(QFileDialog& dialog, const QList<Place>& places)
{
    const QList<QUrl> sidebar = dialog.sidebarUrls();
    QList<QUrl> added;
    for (const Place& place : places)
        if (const QUrl url = QUrl::fromLocalFile(place.folder); !sidebar.contains(url))
            added << url;
    dialog.setSidebarUrls(sidebar + added);
    return added;
}

// The role under which Qt's side bar keeps each entry's address.
constexpr int kSidebarUrlRole = Qt::UserRole + 1;

// Gives the side bar's entries for our places their own names ("dictionaries" twice would say
// nothing), again whenever Qt puts back the folder's name, and makes the side bar wide enough
// to show them whole.
void namePlaces(QFileDialog& dialog, const QList<Place>& places)
{
    auto* sidebar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    if (!sidebar || !sidebar->model())
        return;
    QAbstractItemModel* model = sidebar->model();
    const auto rename = [model, places] {
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex entry = model->index(row, 0);
            const QUrl url = entry.data(kSidebarUrlRole).toUrl();
            for (const Place& place : places)
                if (!place.name.isEmpty() && url == QUrl::fromLocalFile(place.folder) &&
                    entry.data(Qt::DisplayRole).toString() != place.name)
                    model->setData(entry, place.name, Qt::DisplayRole);
        }
    };
    rename();
    QObject::connect(model, &QAbstractItemModel::dataChanged, sidebar, rename);
    int widest = 0;
    for (int row = 0; row < model->rowCount(); ++row)
        widest = std::max(widest, sidebar->fontMetrics().horizontalAdvance(
                                      model->index(row, 0).data(Qt::DisplayRole).toString()));
    // The icon, the gaps beside it and a scroll bar's room.
    const int chrome = sidebar->iconSize().width() +
                       4 * sidebar->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing) +
                       sidebar->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16;
    sidebar->setMinimumWidth(std::min(widest + chrome, 320));
}

// A list of the files loaded before, under the file name box: choosing one selects it in its
// folder, so that a list is one choice away wherever it lies.
void offerRecentFiles(QFileDialog& dialog, const OpenFileRequest& request)
{
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid || request.history.isEmpty())
        return;
    auto* label = new QLabel(request.recentLabel, &dialog);
    auto* recent = new QComboBox(&dialog);
    recent->setObjectName(QStringLiteral("recentLists"));
    recent->setPlaceholderText(request.recentHint);
    for (const QString& file : request.history) {
        const QFileInfo info(file);
        recent->addItem(info.fileName() + QStringLiteral(" \u2014 ") +
                            QDir::toNativeSeparators(info.absolutePath()),
                        file);
    }
    recent->setCurrentIndex(-1);
    label->setBuddy(recent);
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0);
    grid->addWidget(recent, row, 1);
    QObject::connect(recent, &QComboBox::activated, &dialog, [&dialog, recent](int index) {
        dialog.selectFile(recent->itemData(index).toString());
    });
}

// Qt keeps the side bar for every program's dialogs when one closes: only the user's own
// entries belong there.
void removePlaces(QFileDialog& dialog, const QList<QUrl>& added)
{
    QList<QUrl> sidebar = dialog.sidebarUrls();
    sidebar.removeIf([&added](const QUrl& url) { return added.contains(url); });
    dialog.setSidebarUrls(sidebar);
}

// Qt's dialog offers folders, not files, under "Recent Places" in its folder list: there go the
// folders of the files chosen before, and entering one selects the file chosen there last.
// Returns Qt's own list, which it keeps for every program's dialogs, to be put back.
QStringList offerHistory(QFileDialog& dialog, const QStringList& files)
{
    const QStringList own = dialog.history();
    if (files.isEmpty())
        return own;
    QStringList folders;
    for (const QString& file : files)
        if (const QString folder = QFileInfo(file).absolutePath(); !folders.contains(folder))
            folders.prepend(folder); // the list shows the last one first
    dialog.setHistory(folders);
    QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog,
                     [&dialog, files](const QString& entered) {
                         const QString folder = QDir::cleanPath(entered);
                         for (const QString& file : files)
                             if (QFileInfo(file).absolutePath() == folder) {
                                 dialog.selectFile(file);
                                 return;
                             }
                     });
    return own;
}

// Every box shows its texts as written: paths, words and language names may hold markup.
int showBox(QMessageBox& box)
{
    box.setTextFormat(Qt::PlainText);
    if (auto* details = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        details->setTextFormat(Qt::PlainText);
    return box.exec();
}

} // namespace

std::optional<QString> QtDialogs::chooseFile(const OpenFileRequest& request)
{
    QFileDialog dialog(QApplication::activeWindow(),
                       request.title.isEmpty() ? QFileDialog::tr("Open") : request.title,
                       request.folder, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile); // a name typed for a file that does not exist is fine
    // Qt's own dialog, not the desktop's: only it lists our folders in its side bar, takes a
    // name for a file that does not exist, and runs the same way under test.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QList<QUrl> added = addPlaces(dialog, request.places);
    namePlaces(dialog, request.places);
    const QStringList ownHistory = offerHistory(dialog, request.history);
    offerRecentFiles(dialog, request);
    if (!request.selectedFile.isEmpty())
        dialog.selectFile(request.selectedFile);
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    removePlaces(dialog, added);
    dialog.setHistory(ownHistory);
    if (!confirmed || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtDialogs::chooseSaveFile(const SaveFileRequest& request)
{
    QFileDialog dialog(QApplication::activeWindow(), request.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog); // as the open dialogs, for the same reasons
    dialog.setNameFilters(request.filters);
    // The chosen kind's extension for a name typed without one: "*.ogg" gives "ogg".
    const auto followFilter = [&dialog](const QString& filter) {
        const qsizetype star = filter.indexOf(QStringLiteral("*."));
        dialog.setDefaultSuffix(star < 0 ? QString() : filter.mid(star + 2).section(')', 0, 0));
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, followFilter);
    if (!request.filters.isEmpty())
        followFilter(request.filters.constFirst());
    dialog.selectFile(request.file);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<SpeechLanguagesChoice>
QtDialogs::chooseSpeechLanguages(const SpeechLanguagesRequest& request)
{
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(request.title);
    auto* grid = new QGridLayout(&dialog);
    const auto fill = [](QComboBox* languages, const QList<LanguageOption>& options,
                         const QString& current) {
        languages->clear();
        for (const LanguageOption& option : options)
            languages->addItem(option.name, option.code);
        languages->setCurrentIndex(std::max(0, languages->findData(current)));
    };
    const auto addSide = [&](int row, const QString& label, const QString& current,
                             const QString& tryDescription, bool left) {
        auto* name = new QLabel(label, &dialog);
        auto* languages = new QComboBox(&dialog);
        fill(languages, request.languages, current);
        name->setBuddy(languages);
        auto* tryButton = new QPushButton(request.tryCaption, &dialog);
        tryButton->setAutoDefault(false);
        tryButton->setAccessibleDescription(tryDescription);
        QObject::connect(tryButton, &QPushButton::clicked, &dialog, [&request, languages, left] {
            if (request.tryVoice)
                request.tryVoice(left, languages->currentData().toString());
        });
        grid->addWidget(name, row, 0);
        grid->addWidget(languages, row, 1);
        grid->addWidget(tryButton, row, 2);
        return languages;
    };
    QComboBox* left =
        addSide(0, request.leftLabel, request.current.left, request.tryLeftDescription, true);
    QComboBox* right =
        addSide(1, request.rightLabel, request.current.right, request.tryRightDescription, false);
    if (request.followLanguages)
        request.followLanguages([fill, left, right](const QList<LanguageOption>& options) {
            for (QComboBox* side : {left, right}) {
                // What the user picked meanwhile stays picked, offered or not.
                const QString chosen = side->currentData().toString();
                QList<LanguageOption> offered = options;
                if (std::none_of(options.begin(), options.end(), [&](const LanguageOption& option) {
                        return option.code == chosen;
                    }))
                    offered << LanguageOption{chosen, side->currentText()};
                fill(side, offered, chosen);
            }
        });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    grid->addWidget(buttons, 2, 0, 1, 3);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return SpeechLanguagesChoice{left->currentData().toString(), right->currentData().toString()};
}

void QtDialogs::showMessage(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text,
                    QMessageBox::Ok);
    showBox(box);
}

namespace {

bool askYesNoBox(const QString& text, const QString& caption, const QString& details,
                 QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setDefaultButton(defaultButton);
    box.setInformativeText(details);
    return showBox(box) == QMessageBox::Yes;
}

} // namespace

bool QtDialogs::askYesNo(const QString& text, const QString& caption, const QString& details)
{
    return askYesNoBox(text, caption, details, QMessageBox::Yes);
}

bool QtDialogs::askYesNoDefaultNo(const QString& text, const QString& caption)
{
    return askYesNoBox(text, caption, QString(), QMessageBox::No);
}

void QtDialogs::reportError(const QString& message)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), message,
                    QMessageBox::Ok, QApplication::activeWindow());
    showBox(box);
}

void QtDialogs::openAddress(const QString& address)
{
    QDesktopServices::openUrl(QUrl(address));
}

} // namespace nivordo
