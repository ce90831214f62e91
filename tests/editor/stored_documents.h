#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// Stored texts as this program writes them: each must come back byte for byte, whether it is
// only parsed and written or goes through the editor's document as well.
inline QList<QPair<const char*, QByteArray>> storedDocuments() {
    return {
        {"empty", R"([{"insert":"\n"}])"},
        {"plain lines in one run", R"([{"insert":"one\ntwo\n"}])"},
        {"bold across two lines", R"([{"insert":"a","attributes":{"b":true}},{"insert":"\n"},)"
                                  R"({"insert":"b","attributes":{"b":true}},{"insert":"\n"}])"},
        {"heading, ticked item, rule",
         R"([{"insert":"Plan"},{"insert":"\n","attributes":{"heading":1}},)"
         R"({"insert":"milk"},{"insert":"\n","attributes":{"block":"cl","checked":true}},)"
         R"({"insert":{"_type":"hr","_inline":false}},{"insert":"\nend\n"}])"},
        {"keys in the order set",
         R"([{"insert":"x","attributes":{"i":true,"b":true,"fg":4282339765}},)"
         R"({"insert":"\n","attributes":{"indent":2,"direction":"rtl","alignment":"right"}}])"},
        {"every inline key",
         R"([{"insert":"x","attributes":{"b":true,"i":true,"u":true,"s":true,"c":true,)"
         R"("a":"https://example.org/a?b=1","fg":4294198070,"bg":4278190080}},{"insert":"\n"}])"},
        {"every line key",
         R"([{"insert":"a"},{"insert":"\n","attributes":{"heading":6}},{"insert":"b"},)"
         R"({"insert":"\n","attributes":{"block":"ol","indent":8}},{"insert":"c"},)"
         R"({"insert":"\n","attributes":{"block":"code"}},{"insert":"d"},)"
         R"({"insert":"\n","attributes":{"block":"quote","alignment":"justify"}}])"},
        {"two lines share attributes",
         R"([{"insert":"a"},{"insert":"\n\n","attributes":{"block":"ul"}},{"insert":"b\n"}])"},
        {"escapes", R"([{"insert":"q\"b\\s/\t\b\f\r\u0001\u001f\n"}])"},
        {"line and frame characters", "[{\"insert\":\"a\\r\\nb\xe2\x80\xa9"
                                      "c\xe2\x80\xa8"
                                      "d\xef\xb7\x90\xef\xb7\x91\xef\xbf\xbd\\n\"}]"},
        {"non-ASCII as itself", "[{\"insert\":\"\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80 "
                                "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d\\n\"}]"},
        {"unpaired surrogates", R"([{"insert":"a\ud800b\udc00\n"}])"},
        {"unpaired surrogate in a value",
         R"([{"insert":"x","attributes":{"a":"\udbff"}},{"insert":"\n"}])"},
        {"other embed with data",
         R"([{"insert":{"src":"a/b.png","w":10,"r":1.5,"m":{"k":[1,"2",null]},"_type":"image","_inline":true},)"
         R"("attributes":{"b":true}},{"insert":"\n"}])"},
        {"unexpected value types kept",
         R"([{"insert":"x","attributes":{"b":"yes","fg":0}},{"insert":"\n","attributes":{"heading":9,"indent":"2"}}])"},
        {"adjacent rules", R"([{"insert":{"_type":"hr","_inline":false}},{"insert":"\n"},)"
                           R"({"insert":{"_type":"hr","_inline":false}},{"insert":"\n"}])"},
        {"embed inside a line",
         R"([{"insert":"a"},{"insert":{"_type":"hr","_inline":false}},{"insert":"b\n"}])"},
    };
}
