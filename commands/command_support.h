// Small helpers the two commands share: names for the image layer and for messages, and the gauge
// mapping.
#pragma once

#include <QDir>
#include <QString>

#include <filesystem>
#include <initializer_list>
#include <utility>
#include <vector>

#include "image/kinds/registry.h"
#include "app/gauge.h"

namespace vorlane {

// A name as the file system takes it: wide on Windows, UTF-8 elsewhere. Built from the name in the
// system's own form, so the image layer's messages show it as the user reads it.
inline std::filesystem::path fileSystemPath(const QString& name)
{
    return std::filesystem::path(QDir::toNativeSeparators(name).toStdU16String());
}

// A name as messages show it.
inline QString shownName(const QString& name)
{
    return QDir::toNativeSeparators(name);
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
