// The window side of the document's File and Simulation commands: each asks its question
// or shows its file dialog, then hands the answer to the document.

#include "app/MainFrame.h"
#include "app/QuorvaVisualApp.h"
#include "app/UserPrompts.h"
#include "app/WindowCommands.h"

namespace kinovo::ui {
namespace {

// Asked for anew at each question instead of being kept, because the call itself takes the splash
// down and SetPrompts may have put another object behind the reference.
UserPrompts& Prompts(CommandContext& context)
{
    return context.app.Prompts();
}

// `question` must be UTF-8. The box belongs to the main frame and blocks until it is answered.
bool Confirmed(CommandContext& context, const char* question)
{
    return Prompts(context).AskOkCancel(&context.frame, QString::fromUtf8(question));
}

// The command's file dialog, set up as the document says; the chosen path or nothing.
std::optional<std::string> AskForFile(CommandContext& context, FileCommand command, const QString& title)
{
    // Model libraries are shared objects here; the document's filter names the Windows ones.
    // Functional mock-up units are simulations too.
    const QStringList extra = command == FileCommand::LoadSimulation
                                  ? QStringList{QStringLiteral("*.so"), QStringLiteral("*.fmu")}
                                  : QStringList{};
    const std::optional<QString> path = ChooseFileFor(context, context.document->FileDialogFor(command), title, extra);
    if (!path) {
        return std::nullopt;
    }
    return path->toStdString();
}

} // namespace

void LoadSimulation(CommandContext& context)
{
    CQuorvaDoc& document = *context.document;
    // The question is fetched only when the document wants it asked. Its c_str() is used within
    // the same full expression, so even a temporary string lives until the user has answered.
    if (document.LoadSimulationAsksFirst() && !Confirmed(context, document.LoadSimulationQuestion().c_str())) {
        return;
    }
    if (const auto path = AskForFile(context, FileCommand::LoadSimulation, QStringLiteral("Load Simulation"))) {
        document.OnLoadSimulation(*path);
    }
}

void ReloadSimulation(CommandContext& context)
{
    CQuorvaDoc& document = *context.document;
    const std::string question = document.ReloadSimulationQuestion();
    // An empty question means there is nothing to confirm, and the reload goes ahead at once.
    // Otherwise only Yes lets it through.
    if (!question.empty() && !Prompts(context).AskYesNo(&context.frame, QString::fromStdString(question))) {
        return;
    }
    document.OnReloadSimulation();
}

void LoadGeometry(CommandContext& context)
{
    CQuorvaDoc& document = *context.document;
    if (document.LoadGeometryAsksFirst() && !Confirmed(context, texts::geometryAlreadyLoaded)) {
        return;
    }
    // Checked before the file dialog opens, so the user does not pick a file that the document
    // would then refuse.
    if (!document.CheckGeometryCanLoad()) {
        return;
    }
    if (const auto path = AskForFile(context, FileCommand::LoadGeometry, QStringLiteral("Load Geometry"))) {
        document.OnLoadGeometry(*path);
    }
}

void LoadDataset(CommandContext& context)
{
    if (const auto path = AskForFile(context, FileCommand::LoadDataset, QStringLiteral("Load Dataset"))) {
        context.document->OnLoadDataset(*path);
    }
}

void SaveDataset(CommandContext& context)
{
    if (const auto path = AskForFile(context, FileCommand::SaveDataset, QStringLiteral("Save Dataset"))) {
        context.document->OnSaveDataset(*path);
    }
}

void SaveMatFile(CommandContext& context)
{
    if (const auto path = AskForFile(context, FileCommand::SaveMatFile, QStringLiteral("Save MAT file"))) {
        context.document->OnSaveMatFile(*path);
    }
}

void StartSimulation(CommandContext& context)
{
    CQuorvaDoc& document = *context.document;
    // Without a simulation there is no point in asking, yet the document still gets its OnStart(),
    // here without an answer. With one loaded and StartAsksFirst() true, Cancel means that OnStart
    // is not called at all, while the other answers are handed on.
    if (!document.HasSimulation() || !document.StartAsksFirst()) {
        document.OnStart();
        return;
    }
    const StartAnswer answer = Prompts(context).AskStart(&context.frame);
    if (answer != StartAnswer::Cancel) {
        document.OnStart(answer);
    }
}

void ContinueSimulation(CommandContext& context)
{
    CQuorvaDoc& document = *context.document;
    if (!document.HasSimulation() || !document.ContinueAsksFirst()) {
        document.OnContinue();
        return;
    }
    // The true passed on tells the document that the user agreed to append. Any other answer ends
    // the command without a call to OnContinue.
    if (Prompts(context).AskContinue(&context.frame)) {
        document.OnContinue(true);
    }
}

} // namespace kinovo::ui
