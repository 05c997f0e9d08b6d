/*
 * Carries the preferences between the settings store, the dialog and the active document.
 * ReadPreferences fills a plain Preferences value, the dialog edits its own copy of one, and
 * ApplyPreferences writes a value to the store and then passes parts of it to the document, if
 * there is one. The dialog itself does not touch the store or a document, so its result has no
 * effect until it is applied. Reading and writing must use the same sections, names and text form
 * for each setting.
 */
#include "app/dialogs/PreferencesDialog.h"

#include "app/dialogs/NumberEdit.h"
#include "document/NumberText.h"
#include "document/QuorvaDoc.h"
#include "document/SettingsStore.h"
#include "equations/NativeEquations.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include <charconv>
#include <string>

namespace {

// Shared by the reader and the writer so that both use the same name.
constexpr const char* kCompilerSetting = "CCompiler";

double StoredNumber(const SettingsStore& store, const char* name)
{
    // The clipping planes and the field of view are stored as text, unlike the integer settings,
    // and need converting.
    return kinovo::SettingAsNumber(store.ReadText("GLSettings", name));
}

// "%f" with a decimal point whatever the process locale, as the settings are read back.
std::string FixedText(double value)
{
    // Large enough for any finite double: a sign, 309 digits, the point and six decimals take 317
    // characters. 0.1 becomes "0.100000".
    char text[512];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string("0.000000");
}

// An on/off setting, stored as 1 or 0.
bool StoredFlag(const SettingsStore& store, const char* section, const char* name)
{
    // Any value other than 0 counts as on, although StoreFlag writes only 1 or 0.
    return store.ReadInt(section, name) != 0;
}

void StoreFlag(SettingsStore& store, const char* section, const char* name, bool on)
{
    store.WriteInt(section, name, on ? 1 : 0);
}

// A check box on a row of its own.
QCheckBox* AddCheckBox(QFormLayout* form, const QString& text, bool checked, const char* objectName,
                       const QString& toolTip = QString())
{
    auto* box = new QCheckBox(text);
    box->setObjectName(QString::fromLatin1(objectName));
    if (!toolTip.isEmpty()) {
        box->setToolTip(toolTip);
    }
    box->setChecked(checked);
    // The box is created without a parent; it gets one through the form, whose group box then owns
    // it.
    form->addRow(box);
    return box;
}

} // namespace

Preferences ReadPreferences(const SettingsStore& store)
{
    Preferences preferences;
    preferences.frontPlane = StoredNumber(store, "front");
    preferences.backPlane = StoredNumber(store, "back");
    preferences.fieldOfView = StoredNumber(store, "fieldofview");
    preferences.precision = store.ReadInt("Settings", "Precision");
    preferences.drawComponents = StoredFlag(store, "GLSettings", "DrawComponents");
    preferences.smoothRealtime = StoredFlag(store, "Settings", "SmoothRealtime");
    // Taken over as stored, without a check; an empty text is a valid setting and means the
    // default compiler.
    preferences.compiler = store.ReadText("Settings", kCompilerSetting);
    preferences.frameModel = StoredFlag(store, "GLSettings", "FrameModel");
    preferences.translucentGhosts = StoredFlag(store, "GLSettings", "TranslucentGhosts");
    return preferences;
}

void ApplyPreferences(const Preferences& preferences, SettingsStore& store, CQuorvaDoc* activeDocumentOrNull)
{
    // The store gets six decimals, while the document below gets the unrounded numbers: 0.12345678
    // is stored as 0.123457.
    store.Write("GLSettings", "front", FixedText(preferences.frontPlane));
    store.Write("GLSettings", "back", FixedText(preferences.backPlane));
    store.Write("GLSettings", "fieldofview", FixedText(preferences.fieldOfView));
    store.WriteInt("Settings", "Precision", preferences.precision);
    // Must be read before the next line overwrites it. The store holds the only record of the old
    // state here, and read later it would always equal the new one, so the scene would not be
    // rebuilt.
    const bool drawnBefore = StoredFlag(store, "GLSettings", "DrawComponents");
    StoreFlag(store, "GLSettings", "DrawComponents", preferences.drawComponents);
    StoreFlag(store, "Settings", "SmoothRealtime", preferences.smoothRealtime);
    store.Write("Settings", kCompilerSetting, preferences.compiler);
    // Set ahead of the check for a document, so a new compiler is taken over even when none is
    // open.
    kinovo::NativeCode().compiler = preferences.compiler;
    // This flag and the next go only to the store here; neither is passed to the document below.
    StoreFlag(store, "GLSettings", "FrameModel", preferences.frameModel);
    StoreFlag(store, "GLSettings", "TranslucentGhosts", preferences.translucentGhosts);
    // Everything up to here applies without a document; the rest updates the open one.
    if (activeDocumentOrNull == nullptr) {
        return;
    }
    CQuorvaDoc& document = *activeDocumentOrNull;
    // The scene is rebuilt only when the flag really changed and there is a geometry to build
    // from; pressing OK with the same setting skips it.
    if (drawnBefore != preferences.drawComponents && document.Geometry() != nullptr) {
        document.Host().BuildScene(document.Geometry());
    }
    // These three are passed on each time, changed or not, and after a possible rebuild.
    document.Host().SetSceneFrustum(preferences.frontPlane, preferences.backPlane, preferences.fieldOfView);
    document.SetPrecision(preferences.precision);
    document.SetSmoothRealtime(preferences.smoothRealtime);
    // Comes last, so the views are told once the document and its host have the new values.
    document.UpdateAllViews(HintViewingChanged);
}

// `values` starts as a copy of `initial` and changes only in accept, so a cancelled dialog still
// holds what it was given.
CQuorvaDXProp::CQuorvaDXProp(const Preferences& initial, QWidget* parent) : QDialog(parent), values(initial)
{
    setWindowTitle(tr("Preferences"));

    auto* frustum = new QGroupBox(tr("Viewing Frustum"));
    auto* frustumForm = new QFormLayout(frustum);
    // The limits given here are those that CheckedValue enforces on OK, and its messages use the
    // label as the field's name.
    frontPlane = AddNumberField(frustumForm, CNumberEdit::Kind::Real, tr("Front clipping plane"), 0.1, 1000,
                          initial.frontPlane, "frontPlane");
    backPlane = AddNumberField(frustumForm, CNumberEdit::Kind::Real, tr("Back clipping plane"), 0.2, 2000,
                         initial.backPlane, "backPlane");
    fieldOfView = AddNumberField(frustumForm, CNumberEdit::Kind::Real, tr("Field of view (degree)"), 10, 170,
                           initial.fieldOfView, "fieldOfView");
    frameModel =
        AddCheckBox(frustumForm, tr("Frame the model when a geometry loads"), initial.frameModel, "frameModel");

    auto* display = new QGroupBox(tr("Display"));
    auto* displayForm = new QFormLayout(display);
    // A digits-only field, since the precision is an integer: a sign or a decimal point cannot be
    // typed.
    precision = AddNumberField(displayForm, CNumberEdit::Kind::Digits, tr("Digits of precision"), 0, 99,
                         initial.precision, "precision");
    drawComponents =
        AddCheckBox(displayForm, tr("Draw components and mesh files"), initial.drawComponents, "drawComponents");
    smoothRealtime = AddCheckBox(displayForm, tr("Smooth realtime playback"), initial.smoothRealtime, "smoothRealtime",
                                 tr("At Realtime speed, the animation moves between the stored rows at the "
                                    "display's frame rate"));
    translucentGhosts =
        AddCheckBox(displayForm, tr("Translucent ghosts of the reference run"), initial.translucentGhosts,
                    "translucentGhosts",
                    tr("The bodies of the DataSet chosen with Compare with current are drawn filled "
                       "and see-through; otherwise as wireframes"));

    auto* equations = new QGroupBox(tr("Equation Files"));
    auto* equationsForm = new QFormLayout(equations);
    // Free text that is not part of the number check, so OK accepts whatever is entered.
    compiler = new QLineEdit(QString::fromStdString(initial.compiler));
    compiler->setObjectName("compiler");
    compiler->setPlaceholderText(tr("cc"));
    compiler->setToolTip(tr("The C compiler that compiles equation files to native code; empty: $KINOVO_CC, else cc"));
    equationsForm->addRow(tr("C compiler"), compiler);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The connection names QDialog::accept, but that slot is virtual, so OK runs the override
    // below with its checks.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frustum);
    layout->addWidget(display);
    layout->addWidget(equations);
    layout->addWidget(buttons);
}

void CQuorvaDXProp::accept()
{
    // The order of this list fixes the indexes used below, so a new field has to be added in both
    // places. If one field is refused, the dialog stays open and `values` is left entirely
    // unchanged.
    const auto entered = CheckedValues({frontPlane, backPlane, fieldOfView, precision});
    if (!entered) {
        return;
    }
    values.frontPlane = (*entered)[0];
    values.backPlane = (*entered)[1];
    values.fieldOfView = (*entered)[2];
    // The cast loses nothing, because the field takes only digits and the range ends at 99; "007"
    // gives 7.
    values.precision = static_cast<int>((*entered)[3]);
    values.drawComponents = drawComponents->isChecked();
    values.smoothRealtime = smoothRealtime->isChecked();
    // An entry of spaces alone becomes empty and so means the default compiler again.
    values.compiler = compiler->text().trimmed().toStdString();
    values.frameModel = frameModel->isChecked();
    values.translucentGhosts = translucentGhosts->isChecked();
    // Closes the dialog only after all values are in place.
    QDialog::accept();
}
