// The program: makes the application object, starts it with the file named on the command line and runs
// the event loop until the main window closes.

#include "actions/ActionsPalette.h"
#include "actions/ActionsWindow.h"
#include "actions/resources/ActionIds.h"
#include "app/ActionEditors.h"
#include "app/FormatServices.h"
#include "app/OptionsTextPage.h"
#include "browser/DataSourceView.h"
#include "browser/SQLQueryWindow.h"
#include "browser/SampleDataSource.h"
#include "browser/resources/BrowserIds.h"
#include "builders/RecordBuilderChildWnd.h"
#include "builders/RecordBuilderDocument.h"
#include "builders/RecordBuilderWindow.h"
#include "builders/SearchBuilder.h"
#include "builders/SearchBuilderChildWnd.h"
#include "builders/SearchBuilderView.h"
#include "builders/resources/BuilderIds.h"
#include "controls/resources/ControlIds.h"
#include "datasources/DataSource.h"
#include "datasources/DataSourceFactory.h"
#include "datasources/calc/CalcServices.h"
#include "datasources/dal/DalLibrary.h"
#include "datasources/odbc/ODBCDataSource.h"
#include "editors/TextEditorModule.h"
#include "engine/MetaTagHandlerTable.h"
#include "platform/BackgroundWork.h"
#include "platform/DeferredIcon.h"
#include "platform/DesktopBus.h"
#include "platform/FontConfiguration.h"
#include "platform/MdiFrameWindow.h"
#include "projects/ProjectView.h"
#include "projects/SnippetPane.h"
#include "projects/SourceControl.h"
#include "projects/SourceControlCommands.h"
#include "projects/resources/ProjectIds.h"
#include "projects/resources/SnippetIds.h"
#include "shell/AdminApplication.h"
#include "shell/DocTemplates.h"
#include "shell/MainFrame.h"
#include "shell/Toolbars.h"
#include "shell/resources/AppIds.h"
#include "shell/services/DataSourceBrowserServices.h"
#include "shell/services/OptionsPageServices.h"

#include <QApplication>
#include <QDBusConnection>
#include <QIcon>
#include <QStyle>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace {

// The icon theme of the standard commands when the desktop names none.
constexpr char kFallbackIconTheme[] = "Adwaita";
// How long leaving the program waits for stopped background work to let go of the data sources.
constexpr std::chrono::seconds kBackgroundWorkEndBound{5};

// The subsystems' resource tables and the engine's tag handlers: plain data, which nothing reads before the
// application object exists.
void RegisterProgramTables() {
    RegisterControlResources();
    RegisterActionResources();
    RegisterBuilderResources();
    // The stored data-source settings name their keys and values through the browser's strings.
    RegisterBrowserResources();
    RegisterProjectResources();
    RegisterSnippetResources();
    // The tag dictionary, built on its first use, takes its handlers from this table.
    FillMetaTagHandlerTable();
}

}  // namespace

int main(int argc, char** argv) {
    // Before any thread starts: it may name the session bus.
    NameSessionBusWhereNoneCanBeLaunched();
    // Reading the font configuration takes a while and is needed as soon as the main window is laid out:
    // it runs beside the application's own start, until the main frame is made.
    std::thread fontConfiguration(ReadFontConfiguration);
    // Making the application object waits for the window system's answer to the connection: the tables are
    // registered meanwhile.
    std::thread tables(RegisterProgramTables);
    QApplication qtApplication(argc, argv);
    tables.join();
    // Qt's raster engine splits every fill of more than about a hundred rows (a frame's long lines) into pieces
    // for the global thread pool and waits for them: the first paint of the main window hands it some 150
    // pieces, each too small to gain from another core, and the pool started a thread per core for them. One
    // thread serves them as well; nothing of the program's own uses this pool, and the program shows no image
    // large enough for Qt's threaded conversions to gain from more.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    // The source-control component lies beside the program; only that file is ever loaded. The main frame
    // connects to it while it is built: the component's library is read before, beside the image formats.
    CSourceControl sourceControl(QCoreApplication::applicationDirPath() + QStringLiteral("/libvessa_scc.so"));
    std::thread imageFormats([&sourceControl] {
        LoadImageFormatPlugins();
        sourceControl.LoadLibraryAhead();
    });
    // The first widget that reports to accessibility waits until the desktop bus is connected: connecting
    // on a second thread while the main window is built takes that wait off the start.
    std::thread desktopBus([] { QDBusConnection::sessionBus(); });
    QApplication::setApplicationName(QStringLiteral("Vessa Editor"));
    QApplication::setApplicationVersion(QStringLiteral(VESSA_VERSION));
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QLatin1String(kFallbackIconTheme));
    // The style the user chose, its standard icons made when they are first drawn.
    QApplication::setStyle(new DeferredIconStyle(QApplication::style()->name()));
    // The icons the main window first shows are found and decoded beside the rest of the start, from as
    // soon as the icon theme is named and the main window's resources are there.
    RegisterAppResources();
    std::future<void> firstIcons = CMainFrame::DrawFirstIconsAhead();

    // The model evaluates CALC (the SQL generators' number test, the date samples) through these services.
    TCalcServices calcServices;
    SetCalcServices(&calcServices);
    // The Insert Meta Tag dialog shows its date samples through the formatter.
    TFormatServices formatServices;
    SetFormatServices(&formatServices);
    // Actions create their data sources and executors (the SQL an action shows) through these.
    TDataSourceFactory dataSourceFactory;
    SetDataSourceServices(&dataSourceFactory);
    SetWorkspaceTreeFactory(WorkspaceTreeKind::DataSources, CreateDataSourceTree);
    SetWorkspaceTreeFactory(WorkspaceTreeKind::Project,
                            [](QWidget* parent) { return std::make_unique<CProjectView>(parent); });
    SetApplicationFileViewFactory([] { return new CActionsWindow; });
    InstallActionEditors();
    SetBuilderWindowFactories(
        AppIds::IDR_RECORD_BUILDER, [] { return new CRecordBuilderDocument; },
        [] { return new CRecordChildWnd; }, [] { return new CRecordBuilderWindow; });
    SetBuilderWindowFactories(
        AppIds::IDR_SEARCH_BUILDER, [] { return new TSearchBuilder; },
        [] { return new CMDIChildSearchBuilderWnd; }, [] { return new CSearchBuilderView; });
    SetTextOptionsPageFactory([] { return new COptionsTextPage; });
    // Text files and the HTML of actions open in the coloured editors, Find and Replace run in a window, an
    // application file or the project: all from the editors' module, loaded when the first of them is used.
    InstallTextEditorModule();
    SetWorkspaceTreeFactory(WorkspaceTreeKind::Snippets, MakeSnippetPane);
    // Ctrl+Q opens the SQL Query window.
    InstallSqlQueryWindow();
    SetActionsPaletteFactory(
        [](const QString& title, QWidget* parent) { return new CActionsPalette(title, parent); });
    CAdminApplication application;
    application.SetSourceControl(&sourceControl);
    application.SetFirstIconsDrawing(std::move(firstIcons));
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    // One path: a name with blanks given without quotes is still that one path.
    application.SetCommandLine(arguments.join(QLatin1Char(' ')));
    // The editor only shows the statements of its data sources: values stay in the statement text.
    ParameterBindingSwitch = false;
    // The DAL client stays loaded while the program runs; without it DAL data sources answer "not loaded".
    const bool dalLoaded = LoadDalLibrary();
    CSourceControlCommands sourceControlCommands(sourceControl, nullptr, [] {
        CMainFrame* frame = CMainFrame::Instance();
        return frame ? dynamic_cast<CProjectView*>(frame->GetProjectView()) : nullptr;
    });
    SetSourceControlCommands(&sourceControlCommands);
    const auto fontConfigurationRead = [&fontConfiguration] {
        if (fontConfiguration.joinable()) fontConfiguration.join();
    };
    application.SetFontConfigurationWait(fontConfigurationRead);
    const bool started = application.InitInstance();
    fontConfigurationRead();
    desktopBus.join();
    imageFormats.join();
    if (!started) {
        if (dalLoaded) FreeDalLibrary();
        return 0;
    }
    if (CMainFrame* frame = application.GetMainFrame()) {
        sourceControlCommands.SetFrame(frame);
        frame->SetSourceControlCommands(&sourceControlCommands);
    }
    // A new user without any data source finds the sample database in the Data Sources tab. It is made
    // once the main window shows, so that a first start opens as quickly as any other.
    QTimer::singleShot(0, [] {
        if (!OfferSampleDataSource()) return;
        if (auto* pane = dynamic_cast<CDataSourceView*>(GetDataSourceBrowser())) pane->RefreshDataSources();
    });
    qtApplication.exec();
    delete application.MainFrame();
    application.SetMainFrame(nullptr);
    int exitCode = application.ExitInstance();
    RemoveSqlQueryWindow();
    RemoveTextEditorModule();
    // Background work uses the data-source libraries and the application object: they go only once it has
    // ended. Work that outlives the bound keeps them, and the process ends without tearing anything down.
    if (!CBackgroundJobs::StopAndWait(kBackgroundWorkEndBound)) {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    SetSourceControlCommands(nullptr);
    DeleteODBCConnectionPool();
    if (dalLoaded) FreeDalLibrary();
    SetTextOptionsPageFactory({});
    SetDataSourceServices(nullptr);
    SetFormatServices(nullptr);
    SetCalcServices(nullptr);
    return exitCode;
}
