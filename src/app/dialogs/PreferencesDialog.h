#pragma once
// Preferences: the animation views' viewing frustum, whether they draw components and
// mesh files, the digits of precision of every displayed number, whether realtime
// playback is smooth, and the C compiler that equation files are compiled with. The main
// frame reads them from the settings store, shows the dialog, and on OK hands its values
// to ApplyPreferences.

#include <QDialog>

#include <string>

class CNumberEdit;
class QCheckBox;
class QLineEdit;
class CQuorvaDoc;
class SettingsStore;

struct Preferences {
    double frontPlane = 0.5;
    double backPlane = 1500.0;
    double fieldOfView = 45.0;
    int precision = 3;
    bool drawComponents = true;  // components' shapes and mesh files in the scene
    // Realtime playback poses the animation views between rows (Settings/SmoothRealtime).
    bool smoothRealtime = false;
    std::string compiler;  // empty: $KINOVO_CC, else cc
    bool frameModel = false;  // "Frame the model when a geometry loads"
    // A reference run's ghosts filled and translucent instead of wireframes.
    bool translucentGhosts = false;
};

// The stored preferences, read as the document reads them (a text that is not a number
// gives 0, which the dialog then refuses until it is corrected).
Preferences ReadPreferences(const SettingsStore& store);

// Stores the preferences ("%f" texts and DrawComponents in "GLSettings", the precision
// and the compiler in "Settings"), makes the compiler the one equation files load with
// from now on, and, with an open project, gives them to its scene (rebuilt when what it
// draws changed) and number format and tells its views that the projection changed.
void ApplyPreferences(const Preferences& preferences, SettingsStore& store, CQuorvaDoc* activeDocumentOrNull);

class CQuorvaDXProp : public QDialog {
    Q_OBJECT
public:
    CQuorvaDXProp(const Preferences& initial, QWidget* parent = nullptr);

    // The values entered; meaningful once the dialog was accepted.
    Preferences Values() const { return values; }

    void accept() override;

private:
    Preferences values;
    CNumberEdit* frontPlane = nullptr;
    QCheckBox* drawComponents = nullptr;
    CNumberEdit* backPlane = nullptr;
    CNumberEdit* fieldOfView = nullptr;
    CNumberEdit* precision = nullptr;
    QCheckBox* smoothRealtime = nullptr;
    QLineEdit* compiler = nullptr;
    QCheckBox* frameModel = nullptr;
    QCheckBox* translucentGhosts = nullptr;
};
