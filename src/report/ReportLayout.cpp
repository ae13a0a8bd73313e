#include "report/ReportLayout.h"

#include "report/ReportPageBuilder.h"
#include "report/ReportTextMeasure.h"

using namespace Qt::Literals::StringLiterals;

ReportLayout::~ReportLayout() = default;

ReportLayout::ReportLayout(const ReportDefinition& definition, const ClientDataset& data,
                           const ReportContext& context)
    : m_definition(definition), m_rows(definition, data), m_context(m_rows.completed(context)),
      m_measure(std::make_unique<ReportTextMeasure>(definition.fonts))
{
}

ReportPageSetup ReportLayout::pageSetup(const ReportDefinition& definition)
{
    return ReportPageBuilder::pageSetup(definition);
}

int ReportLayout::pageCount() const
{
    return ReportPageBuilder(m_definition, m_rows, m_context, *m_measure, nullptr, 0).build();
}

void ReportLayout::run(const PageSink& sink, int pageCount) const
{
    // Without "Página n de m" in the header there is nothing to count.
    if (pageCount < 0)
        pageCount = m_definition.header.pageNumber ? this->pageCount() : 0;
    ReportPageBuilder(m_definition, m_rows, m_context, *m_measure, &sink, pageCount).build();
}

ReportDocument ReportLayout::run() const
{
    ReportDocument doc;
    static_cast<ReportPageSetup&>(doc) = pageSetup(m_definition);
    const PageSink collect = [&doc](int, ReportPage&& page) {
        doc.pages.append(std::move(page));
        return true;
    };
    // One pass: the page numbers are filled in once the pages are counted.
    ReportPageBuilder builder(m_definition, m_rows, m_context, *m_measure, &collect, -1);
    const int total = builder.build();
    for (auto [page, item] : builder.pageNumberItems())
        doc.pages[page].items[item].text = u"Página %1 de %2"_s.arg(page + 1).arg(total);
    return doc;
}

int ReportLayout::runUncounted(const UncountedSink& sink) const
{
    const ReportPageBuilder* builder = nullptr;
    // The builder notes where the page number of a page stands when it opens the page, so
    // the page handed on finds its own entry last.
    const PageSink forward = [&builder, &sink](int number, ReportPage&& page) {
        const QList<std::pair<int, int>>& numbers = builder->pageNumberItems();
        const int item =
            !numbers.isEmpty() && numbers.last().first == number ? numbers.last().second : -1;
        return sink(number, std::move(page), item);
    };
    ReportPageBuilder pages(m_definition, m_rows, m_context, *m_measure, &forward, -1);
    builder = &pages;
    return pages.build();
}
