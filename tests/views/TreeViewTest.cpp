/*
 * Checks the geometry tree by reading its Qt item model and comparing depths, labels, icons, texts
 * and menus with written-out expectations. Where a view is involved, a test builds a
 * CQuorvaTreeView on the fixture's document and then changes the document: loading or unloading
 * geometry, moving the time cursor, setting the precision. The tree has to follow without being
 * told directly. Line texts are also compared with ModelTreeLines and ModelTreeLineText, which
 * work on the geometry without a view. Tests about values need a finished run first, since the
 * time cursor picks a frame of its data.
 */
#include "ViewsHarness.h"

#include "views/ModelTreeModel.h"
#include "views/TreeView.h"

#include "geometry/SMatrix3x3.h"
#include "geometry/SNumber.h"
#include "geometry/STriplet.h"

#include <QIcon>
#include <QMenu>

#include <cmath>
#include <memory>

namespace kinovo::test {
namespace {

// Walk flattens the model for comparison as a whole, while Find picks one line by the start of its
// text. Both go through the QAbstractItemModel interface, so they depend on rows and parents
// rather than on how the model stores its nodes.
class TreeViewTest : public ViewTest {
protected:
    struct Line {
        int depth;
        QString label;
    };
    // Every line of the model in display order, with its depth.
    static void Walk(const QAbstractItemModel& model, const QModelIndex& parent, int depth, std::vector<Line>& lines)
    {
        // Visits a line before its children, which gives display order. An invalid parent stands
        // for the root, so a walk from QModelIndex() covers the whole model.
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            // The parent of a child must be the index it was reached from; Qt views rely on this
            // round trip to navigate.
            EXPECT_EQ(model.parent(index), parent);
            // Keeps the text up to the first space: "Position [x, 0, 0]" becomes "Position". The
            // expected lists therefore stay independent of names and values.
            lines.push_back({depth, model.data(index).toString().section(' ', 0, 0)});
            Walk(model, index, depth + 1, lines);
        }
    }
    static QModelIndex Find(const QAbstractItemModel& model, const QModelIndex& parent, const QString& prefix)
    {
        // Returns the first match in display order and does not test the given parent itself.
        // Without a match the result is an invalid index, for which data() gives an empty text.
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            if (model.data(index).toString().startsWith(prefix)) {
                return index;
            }
            // The children are searched before the next sibling, so a match deeper in an earlier
            // branch wins over a later line at this level.
            const QModelIndex below = Find(model, index, prefix);
            if (below.isValid()) {
                return below;
            }
        }
        return {};
    }
};

TEST_F(TreeViewTest, ShowsTheGeometryFullyExpandedAndEmptiesOnUnload)
{
    RunOscillator();
    CQuorvaTreeView tree(document);
    EXPECT_EQ(tree.windowTitle(), "Geometry View");
    EXPECT_EQ(tree.model()->rowCount(), 0);
    // The tree exists before the geometry does, so its lines can appear only if the view reacts to
    // the load.
    ASSERT_TRUE(document.OnLoadGeometry(Fixture("mass.geo")));
    std::vector<Line> lines;
    Walk(*tree.model(), QModelIndex(), 0, lines);
    // Completing the model gives every body and shape a position, orientation and
    // colour, and every block all three lengths.
    const std::vector<Line> expected{
        {0, "MODULE"},   {1, "BODY"},        {2, "Position"}, {2, "Orientation"}, {2, "BLOCK"},
        {3, "XLength"},  {3, "YLength"},     {3, "ZLength"},  {3, "Position"},    {3, "Orientation"},
        {3, "Color"},    {2, "SPHERE"},      {3, "Radius"},   {3, "Position"},    {3, "Orientation"},
        {3, "Color"},    {1, "BODY"},        {2, "Position"}, {2, "Orientation"}, {2, "CYLINDER"},
        {3, "Radius"},   {3, "Length"},      {3, "Position"}, {3, "Orientation"}, {3, "Color"}};
    // Has to stop the test on a mismatch, because the loop below indexes both lists with the same
    // counter.
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].depth, expected[i].depth) << i;
        EXPECT_EQ(lines[i].label, expected[i].label) << i;
    }
    const QModelIndex module = tree.model()->index(0, 0);
    EXPECT_TRUE(tree.isExpanded(module));
    // The block lies two levels down, so this shows that expansion goes deeper than the top line.
    EXPECT_TRUE(tree.isExpanded(Find(*tree.model(), module, "BLOCK")));
    document.UnloadGeometry();
    EXPECT_EQ(tree.model()->rowCount(), 0);
}

TEST_F(TreeViewTest, ShowsTheBundledPendulum)
{
    // Here the project is opened before the view is built, the reverse of the previous test: the
    // constructor itself must pick up geometry that is already loaded.
    ASSERT_TRUE(document.OnOpenDocument(std::string(KINOVO_EXAMPLES) + "/pendulum/pendulum.qvp"));
    CQuorvaTreeView tree(document);
    std::vector<Line> lines;
    Walk(*tree.model(), QModelIndex(), 0, lines);
    // The pivot's child body comes before the pivot's own sphere.
    const std::vector<Line> expected{
        {0, "MODULE"},      {1, "BODY"},     {2, "Position"}, {2, "Orientation"}, {2, "BODY"},
        {3, "Position"},    {3, "Orientation"}, {3, "CYLINDER"}, {4, "Radius"},   {4, "Length"},
        {4, "Position"},    {4, "Orientation"}, {4, "Color"},    {3, "SPHERE"},   {4, "Radius"},
        {4, "Position"},    {4, "Orientation"}, {4, "Color"},    {2, "SPHERE"},   {3, "Radius"},
        {3, "Position"},    {3, "Orientation"}, {3, "Color"}};
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].depth, expected[i].depth) << i;
        EXPECT_EQ(lines[i].label, expected[i].label) << i;
    }
    const QModelIndex rod = Find(*tree.model(), QModelIndex(), "CYLINDER");
    // Row 1 below the cylinder is its length, after the radius in row 0. The check ends at the
    // equals sign, so it proves that a value is shown but not which one.
    EXPECT_TRUE(tree.model()->data(tree.model()->index(1, 0, rod)).toString().startsWith("Length 3.5*l = "));
    // Reopening the project rebuilds the tree through the geometry hints.
    ASSERT_TRUE(document.OnOpenDocument(std::string(KINOVO_EXAMPLES) + "/pendulum/pendulum.qvp"));
    // One top line means the old tree was replaced, not added to.
    EXPECT_EQ(tree.model()->rowCount(), 1);
    // The index is fetched anew because an index taken before a rebuild must not be used
    // afterwards.
    EXPECT_TRUE(tree.isExpanded(tree.model()->index(0, 0)));
}

TEST_F(TreeViewTest, EveryImageKindHasItsOwnIcon)
{
    using Image = ModelTreeModel::Image;
    struct Case {
        const char* label;
        Image image;
    };
    // Labels without a shape picture of their own, such as SPHERE, share the Element image, and
    // property labels share Value.
    for (const Case& c : {Case{"MODULE", Image::Element}, Case{"BODY", Image::Element}, Case{"SPHERE", Image::Element},
                          Case{"COMPONENT", Image::Element}, Case{"CYLINDER", Image::Cylinder},
                          Case{"BLOCK", Image::Block}, Case{"XOF", Image::Mesh}, Case{"Radius", Image::Value},
                          Case{"Filename", Image::Value}, Case{"Orientation", Image::Value}}) {
        EXPECT_EQ(ModelTreeModel::ImageFor(c.label), c.image) << c.label;
    }
    LoadOscillator();
    ASSERT_TRUE(document.OnLoadGeometry(Fixture("mass.geo")));
    CQuorvaTreeView tree(document);
    const QAbstractItemModel& model = *tree.model();
    std::vector<QImage> pictures;
    // One line for each of four image kinds. Mesh is covered by the label table alone, since this
    // geometry has no XOF line.
    for (const char* prefix : {"MODULE", "CYLINDER", "BLOCK", "Radius"}) {
        const QModelIndex index = Find(model, QModelIndex(), prefix);
        ASSERT_TRUE(index.isValid()) << prefix;
        const QIcon icon = model.data(index, Qt::DecorationRole).value<QIcon>();
        const QImage picture = icon.pixmap(16, 16).toImage();
        ASSERT_FALSE(picture.isNull()) << prefix;
        // Drawn, not blank.
        int opaque = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                // The comparison adds 1 for a pixel that is more than about half opaque and 0
                // otherwise.
                opaque += qAlpha(picture.pixel(x, y)) > 128;
            }
        }
        EXPECT_GT(opaque, 20) << prefix;
        // Comparing with the pictures collected so far covers each pair once: 0 + 1 + 2 + 3 = 6
        // comparisons for four icons.
        for (const QImage& other : pictures) {
            EXPECT_NE(picture, other) << prefix;
        }
        pictures.push_back(picture);
    }
}

TEST_F(TreeViewTest, LineTextIsTheLabelAndTheDescribeTextMadeOnRequest)
{
    RunOscillator();
    ASSERT_TRUE(document.OnLoadGeometry(Fixture("mass.geo")));
    CQuorvaTreeView tree(document);
    const std::vector<ModelTreeLine> lines = ModelTreeLines(document.Geometry());
    std::vector<QString> shown;
    // A std::function, because the lambda has to call itself by name. Unlike Walk it keeps the
    // full text of each line.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < tree.model()->rowCount(parent); ++row) {
            const QModelIndex index = tree.model()->index(row, 0, parent);
            shown.push_back(tree.model()->data(index).toString());
            walk(index);
        }
    };
    walk(QModelIndex());
    ASSERT_EQ(shown.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The match by position also requires ModelTreeLines to list the lines in the order in
        // which the tree displays them.
        EXPECT_EQ(shown[i].toStdString(), ModelTreeLineText(lines[i], document.numberFormat)) << i;
    }
    // The loop only compares two results with each other; this pins one of them to a literal text.
    EXPECT_EQ(shown[0], "MODULE spring");
}

// A line whose numbers are not all constants shows their values at the time cursor, in
// the number format, and is refreshed when the cursor moves; constant lines show none.
TEST_F(TreeViewTest, ValuesFollowTheTimeCursor)
{
    RunOscillator();
    ASSERT_TRUE(document.OnLoadGeometry(Fixture("mass.geo")));
    CQuorvaTreeView tree(document);
    const QAbstractItemModel& model = *tree.model();
    document.SetTimeIndex(0);  // x = 1, height = 2 x
    // The prefix includes "[x" to skip position lines that start with other coordinates. One
    // variable coordinate is enough for all three to be shown, constants included.
    EXPECT_EQ(model.data(Find(model, {}, "Position [x")).toString(), "Position [x, 0, 0] = [1.000, 0.000, 0.000]");
    EXPECT_EQ(model.data(Find(model, {}, "Radius height")).toString(), "Radius height = 2.000");
    EXPECT_EQ(model.data(Find(model, {}, "XLength")).toString(), "XLength 2");
    EXPECT_FALSE(model.data(Find(model, {}, "Orientation")).toString().contains(" = "));

    int changed = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++changed; });
    document.SetTimeIndex(20);  // t = 1: x = cos 1
    // Only that a change is announced matters; the number of signals is left open.
    EXPECT_GT(changed, 0);
    const QString position = model.data(Find(model, {}, "Position [x")).toString();
    EXPECT_EQ(position, QString("Position [x, 0, 0] = [%1, 0.000, 0.000]").arg(std::cos(1.0), 0, 'f', 3));
    document.SetPrecision(5);
    // The new precision reaches the tree without moving the cursor: 2 cos 1 now reads 1.08060
    // instead of 1.081.
    EXPECT_EQ(model.data(Find(model, {}, "Radius height")).toString(),
              QString("Radius height = %1").arg(2 * std::cos(1.0), 0, 'f', 5));
}

// A body's line offers "Follow body"; while one is followed every line offers "Stop
// following"; other lines offer nothing.
TEST_F(TreeViewTest, BodyLinesOfferToFollowTheBody)
{
    RunOscillator();
    ASSERT_TRUE(document.OnLoadGeometry(Fixture("mass.geo")));
    CQuorvaTreeView tree(document);
    const QAbstractItemModel& model = *tree.model();
    EXPECT_EQ(tree.ContextMenuFor(Find(model, {}, "MODULE")), nullptr);
    // The caller owns the returned menu, hence the unique_ptr; reset() further down deletes this
    // one before the next is used.
    std::unique_ptr<QMenu> menu(tree.ContextMenuFor(Find(model, {}, "BODY carriage")));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Follow body");
    // Forgets the hints sent by loading, so that the count below covers the trigger alone.
    view.hints.clear();
    menu->actions()[0]->trigger();
    EXPECT_EQ(document.FollowedBody(), "carriage");
    EXPECT_EQ(view.Count(HintValuesChanged), 1) << "the cameras move to the body";

    // A radius line would offer nothing by itself; it has a menu now because a body is being
    // followed.
    menu.reset(tree.ContextMenuFor(Find(model, {}, "Radius height")));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Stop following");
    menu->actions()[0]->trigger();
    EXPECT_TRUE(document.FollowedBody().empty());
}

// Needs no document or view: the numbers are built by hand, which gives full control over which
// entries are constant. They are declared before the matrix and triplet that point to them, so
// they are destroyed after them.
TEST(ModelTreeValues, MatrixAndTripletLinesShowEveryValue)
{
    SAnimatedNumber angle("a");
    angle.SetValue(0.5);
    SConstantNumber zero(0);
    SConstantNumber one(1);
    SMatrix3x3 matrix;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            matrix.Set(i, j, i == j ? &one : &zero);
        }
    }
    ModelTreeLine line{1, "Orientation", &matrix, {}};
    // All nine entries are constant here, so the text is empty.
    EXPECT_EQ(ModelTreeLineValues(line, "%.1f"), "");
    // A single variable entry makes the whole matrix appear, row by row, with 0.5 in the first
    // row's second place.
    matrix.Set(0, 1, &angle);
    EXPECT_EQ(ModelTreeLineValues(line, "%.1f"), "[[1.0, 0.5, 0.0] [0.0, 1.0, 0.0] [0.0, 0.0, 1.0]]");
    STriplet triplet;
    triplet.SetAll(&zero, &angle, &one);
    EXPECT_EQ(ModelTreeLineValues({1, "Position", &triplet, {}}, "%.2f"), "[0.00, 0.50, 1.00]");
    EXPECT_EQ(ModelTreeLineValues({1, "Radius", &angle, {}}, "%.3f"), "0.500");
    EXPECT_EQ(ModelTreeLineValues({1, "Radius", &one, {}}, "%.3f"), "");
}

// An expression of constants cannot change: its line shows no values; one over a
// variable does.
TEST_F(TreeViewTest, ExpressionsOfConstantsShowNoValues)
{
    RunOscillator();
    ASSERT_TRUE(document.OnLoadGeometry(Fixture("turned.geo")));
    document.SetTimeIndex(0);  // x = 1
    std::vector<std::string> texts;
    // Works on the geometry directly, without a tree view; the texts use the values at the frame
    // chosen above.
    for (const ModelTreeLine& line : ModelTreeLines(document.Geometry())) {
        texts.push_back(ModelTreeLineText(line, document.numberFormat));
    }
    // Searches for the complete text, so values appended after the matrix would make the search
    // fail.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Orientation [[-1, 0, 0] [0, -1, 0] [0, 0, 1]]"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Position [-x, 0, 0] = [-1.000, 0.000, 0.000]"), texts.end());
}

} // namespace
} // namespace kinovo::test
