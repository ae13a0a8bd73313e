#pragma once

#include <QVariant>

#include <exception>

// The reply of one call of a series sent together: its value, or its failure, which is
// thrown when the reply is read.
struct SeriesReply
{
    QVariant value;
    std::exception_ptr failure;
};
