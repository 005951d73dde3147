// Small helpers the two commands share: file names for the image layer, and the gauge mapping.
#pragma once

#include <QFile>
#include <QString>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "app/gauge.h"
#include "image/game_formats.h"

namespace vorlane {

// A name as the file system takes it.
inline std::string fileSystemName(const QString& name)
{
    return QFile::encodeName(name).toStdString();
}

// Reports each codec step that has a value on the gauge.
template <typename Stage>
ProgressCallback gaugeProgress(TGauge* gauge, std::initializer_list<Stage> stages)
{
    std::vector<std::pair<CodecStep, int>> table;
    for (const Stage& stage : stages)
        table.emplace_back(stage.step, stage.percent);
    return [gauge, table = std::move(table)](CodecStep step) {
        for (const auto& [at, percent] : table)
            if (at == step)
                gauge->setProgress(percent);
    };
}

} // namespace vorlane
