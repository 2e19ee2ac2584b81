// In-app pages: HTML and CSS read through our container within the page limits and work budget, laid out at a
// phone's width and at a narrow one, drawn into a small bitmap, with a tap on a link. The first byte picks what
// the page's pictures come back as (none, or a small picture).
#include "fuzz/FuzzSupport.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/html/HtmlDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::setUpProcess();
    if (size == 0) return 0;
    const bool pictures = data[0] & 1;
    std::vector<std::string> asked;
    // A tenth of the usual work budget: a page that takes longer is given up, as the program gives it up at 2 s.
    auto page = platform::HtmlDocument::create(
        std::string(fuzzsupport::text(data + 1, size - 1)), "http://127.0.0.1:8642/brands/Varko/faq.html",
        platform::Size{320, 480}, [&](const std::string& url) { asked.push_back(url); }, platform::HtmlWorkBudget(0.2));
    static auto picture = platform::Image::create(8, 6, 1, platform::Color::rgba(0.2, 0.4, 0.6, 1));
    for (const auto& url : asked) page->setImage(url, pictures ? picture : nullptr);
    page->layout(120);
    const platform::Size size320 = page->layout(320);
    auto context = platform::GraphicsContext::create(platform::Size{64, 64}, true, 1);
    page->draw(*context, platform::Point{0, 0}, platform::Rect::make(0, 0, 64, 64));
    page->draw(*context, platform::Point{0, -size320.height / 2}, platform::Rect::make(0, size320.height / 2, 64, 64));
    (void)page->linkAt(platform::Point{10, 10});
    (void)page->title();
    return 0;
}
