#pragma once
// Shared by the view tests: a document on a headless host with the oscillator loaded
// (and optionally run), small DataSets built by hand, and pixel helpers for pictures
// drawn onto a QImage.

#include "document/DocumentHarness.h"
#include "simulation/DataSet.h"

#include <QColor>
#include <QImage>

#include <functional>
#include <memory>

namespace kinovo::test {

// A DataSet of `rowCount` rows [time, value] with times `step` apart.
inline std::unique_ptr<SDataSet> MakeDataSet(int rowCount, double step, const std::function<double(int)>& value)
{
    auto dataSet = std::make_unique<SDataSet>(0, 2);
    for (int j = 0; j < rowCount; ++j) {
        const double row[2] = {j * step, value(j)};
        dataSet->AppendRow(row, j % 3);
    }
    return dataSet;
}

inline QImage WhiteImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

inline bool PixelIs(const QImage& image, int x, int y, const QColor& colour)
{
    return image.rect().contains(x, y) && image.pixelColor(x, y) == colour;
}

// Pixels in the rectangle darker than the grid's light grey (text and axes).
inline int DarkPixels(const QImage& image, const QRect& area)
{
    int count = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 160) {
                ++count;
            }
        }
    }
    return count;
}

inline int PixelsOf(const QImage& image, const QColor& colour, const QRect& area)
{
    int count = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            if (image.pixelColor(x, y) == colour) {
                ++count;
            }
        }
    }
    return count;
}

// The oscillator (states x, v) loaded; RunOscillator also runs it to its end.
class ViewTest : public DocumentTest {
protected:
    void RunOscillator()
    {
        LoadOscillator();
        RunToEnd();
    }
};

} // namespace kinovo::test
