#pragma once
// The command numbers of Kinovo's menus, tool bars and accelerators.

namespace kinovo::cmd {

enum : int {
    // File
    FileNew = 57600,
    FileOpen = 57601,
    FileClose = 57602,
    FileSave = 57603,
    FileSaveAs = 57604,
    FilePrint = 57607,
    FileRecentFirst = 57616,  // the recent projects: 57616 ... 57619
    AppExit = 57665,
    Preferences = 32814,
    LoadSimulation = 32786,
    LoadGeometry = 32787,
    ReloadSimulation = 32875,
    ReloadGeometry = 32822,
    EditSimulation = 32890,
    EditGeometry = 32889,
    // View (bars)
    ViewToolbar = 59392,
    ViewStatusBar = 59393,
    ViewLog = 32772,
    ViewController = 32813,
    ViewGraph = 32832,
    ViewCamera = 32833,
    ViewGraphics = 32888,
    LogObject = 32771,
    // Simulation
    SimStart = 32773,
    SimContinue = 32870,
    SimStop = 32774,
    SimKill = 32815,
    LoadDataset = 32788,
    SaveDataset = 32789,
    SaveMatFile = 32867,
    DataSets = 32868,
    SolverProperties = 32801,
    CheckAccuracy = 32903,  // beyond the classic set: the run again with finer tolerances
    ComparisonTable = 32904,
    CompareWith = 32905,    // the reference run the current one is compared with
    // Animation
    Play = 32790,
    StopPlayback = 32791,
    GotoBeginning = 32795,
    GotoEnd = 32802,
    StepBackward = 32804,
    StepForward = 32803,
    NextEvent = 32901,      // beyond the classic set: the time cursor to the next event
    PreviousEvent = 32902,
    SpeedRealtime = 32831,
    SpeedFastest = 32830,
    Speed50 = 32863,
    Speed25 = 32864,
    Speed10 = 32865,
    Speed5 = 32866,
    PlaybackSlider = 32810,
    VariableCombo = 32811,
    QualitySlider = 32883,
    // Window
    NewAnimationView = 32837,
    NewListView = 32838,
    NewStateView = 32839,
    NewParameterView = 32840,
    NewGeometryView = 32841,
    NewPlotView = 32900,  // beyond the classic set: a plot of whole runs
    WindowCascade = 57650,
    WindowTileHorizontally = 57651,
    WindowTileVertically = 57652,
    // Graph bar
    NewGraph = 32812,
    GraphSettings = 32836,
    // Camera and graphics bars (the animation view's)
    ResetCamera = 32816,
    ViewAll = 32920,        // beyond the classic set: frame the model over the run
    StopFollowing = 32921,  // the camera stops following a body
    RotateZoom = 32821,
    MoveLookAt = 32820,
    SaveImage = 32871,
    SaveMovie = 32872,
    VerticesOnly = 32878,
    Wireframe = 32879,
    SolidPolygons = 32880,
    // Help
    HtmlDocumentation = 32874,
    About = 57664,
    HelpIndex = 57667,
    HelpContext = 57669,
    Help = 57670,
    HelpUsing = 57671,
    // Accelerators without a handler
    EditCopy = 57634,
    EditCut = 57635,
    EditPaste = 57637,
    EditUndo = 57643,
    NextPane = 57680,
    PreviousPane = 57681,
};

inline constexpr int recentProjectCount = 4;

} // namespace kinovo::cmd
