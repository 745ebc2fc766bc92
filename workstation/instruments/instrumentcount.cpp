#include "workstation/instruments/instrumentcount.h"

#include "data-model/instrument.h"
#include "data-model/referencelists.h"
#include "platform/dataset/workingcopy.h"

#include <QByteArray>
#include <QHash>
#include <vector>

namespace orvanta::instruments {

int countInstrumentsPerModel(dataset::WorkingCopy& models, const dataset::WorkingCopy& instruments,
                             const std::function<void(int, int)>& progress)
{
    const datamodel::InstrumentRegister& reg = datamodel::instrumentRegister();
    const int modelField = instruments.requireField(reg.modelColumn);
    const int indicatorField = instruments.requireField(reg.indicatorColumn);
    const QByteArray yes = reg.yesText.toUtf8();
    // Stored text has no trailing blanks, so names of different widths compare as they read.
    QHash<QByteArray, int> perName;
    for (const int row : instruments.liveRows()) {
        if (instruments.storedUtf8(row, indicatorField) == yes)
            continue;
        const QByteArrayView name = instruments.storedUtf8(row, modelField);
        const auto found = perName.find(QByteArray::fromRawData(name.data(), name.size()));
        if (found == perName.end())
            perName.insert(QByteArray(name.data(), name.size()), 1);
        else
            ++*found;
    }

    const datamodel::ModelList& list = datamodel::modelList();
    const int nameField = models.requireField(list.nameColumn);
    const int countField = models.requireField(list.countColumn);
    models.settle();
    // The order as it stands: posting a count moves a row when the list is sorted by the count.
    std::vector<int> order(std::size_t(models.recordCount()));
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = models.storedRow(int(i));
    const int total = int(order.size());
    int done = 0;
    for (const int stored : order) {
        const int row = models.rowOfStored(stored);
        if (row >= 0) { // a count may have taken a row out of the list's filter
            models.setCurrentRow(row);
            const QByteArrayView name = models.storedUtf8(stored, nameField);
            models.setValue(countField, qint64(perName.value(QByteArray::fromRawData(name.data(), name.size()), 0)));
            models.post();
        }
        if (progress)
            progress(++done, total);
    }
    if (total > 0)
        models.first();
    return total;
}

} // namespace orvanta::instruments
