// The members generated from the form data, bound over the real report base form's data: each one
// is the component of its name, a component the data lacks stops the form unless the caller named
// it as removed, and a component of another class than the data file's is refused.
#include <functional>
#include <string>

#include "frame/forms/TF_Print_Form5_members.h"
#include "frame/forms/print_form5.h"
#include "platform/rtl/exception.h"
#include "platform/ui/form_data.h"
#include "tests/frame_forms/frame_fixture.h"

extern const unsigned char frame_forms_print_form5_form[];

namespace {

const std::string kEnvia =
    R"(      TSpeedButton B_Envia Caption="&Envia" Hint="Enviar E-mail" ShowHint=true Flat=true Visible=false)";

// The report base form's data with the line of B_Envia replaced by `line` (nothing: removed).
std::string DadosCom(const std::string& line) {
    std::string data(reinterpret_cast<const char*>(frame_forms_print_form5_form));
    auto at = data.find(kEnvia);
    EXPECT_NE(at, std::string::npos) << "the fixture line is not in print_form5.form";
    if (at != std::string::npos) data.replace(at, kEnvia.size() + (line.empty() ? 1 : 0), line);
    return data;
}

// A bare form over those data, with the form's handlers bound so the data's events resolve.
class FormularioNu : public ui::Form {
public:
    explicit FormularioNu(const std::string& data) : ui::Form(nullptr) {
        for (const char* h : {"FormCreate", "FormShow", "B_VisualizaClick", "B_ImprimeClick", "B_SairClick"})
            Bind(h, [](ui::Component*) {});
        BindKeyPress("FormKeyPress", [](ui::Component*, char32_t&) {});
        ui::LoadFormData(static_cast<ui::Component&>(*this), data, this);
    }
};

std::string Mensagem(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const rtl::Exception& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST_F(FrameTest, EveryGeneratedMemberIsTheComponentOfItsName) {
    auto* f = ui::CreateForm<TF_Print_Form5>(&ui::App());
    const std::pair<const char*, ui::Component*> membros[] = {
        {"Panel_ToolBar", f->Panel_ToolBar}, {"Panel_TopToolBar", f->Panel_TopToolBar}, {"ToolBar1", f->ToolBar1},
        {"B_Visualiza", f->B_Visualiza},     {"B_Imprime", f->B_Imprime},               {"B_Exportar", f->B_Exportar},
        {"B_Envia", f->B_Envia},             {"ToolButton1", f->ToolButton1},           {"B_Sair", f->B_Sair},
        {"Bevel_Panel", f->Bevel_Panel},     {"PrintDialog1", f->PrintDialog1}};
    for (const auto& [nome, membro] : membros) {
        ASSERT_NE(membro, nullptr) << nome;
        EXPECT_EQ(membro, f->FindComponent(nome)) << nome;
    }
}

TEST_F(FrameTest, AComponentTheDataLacksStopsTheFormUnlessTheEditionRemovedIt) {
    ui::Owned<FormularioNu> sem(new FormularioNu(DadosCom("")));
    TF_Print_Form5_Members m;
    EXPECT_EQ(Mensagem([&] { m.BindMembers(*sem); }), "Componente ausente nos dados do formulário: B_Envia");

    // Named as removed (in any letter case), it stays null and the rest is bound.
    m.BindMembers(*sem, {"b_envia"});
    EXPECT_EQ(m.B_Envia, nullptr);
    EXPECT_EQ(m.B_Sair, sem->FindComponent("B_Sair"));
    EXPECT_EQ(m.PrintDialog1, sem->FindComponent("PrintDialog1"));

    // Naming a component as removed does not hide it when the data has it.
    ui::Owned<FormularioNu> com(new FormularioNu(DadosCom(kEnvia)));
    m.BindMembers(*com, {"B_Envia"});
    EXPECT_EQ(m.B_Envia, com->FindComponent("B_Envia"));
}

TEST_F(FrameTest, AComponentOfAnotherClassThanTheMembersIsRefused) {
    ui::Owned<FormularioNu> outra(new FormularioNu(DadosCom(R"(      TLabel B_Envia Caption="&Envia")")));
    TF_Print_Form5_Members m;
    EXPECT_EQ(Mensagem([&] { m.BindMembers(*outra, {"B_Envia"}); }),
              "O componente B_Envia dos dados do formulário é um TLabel, não o esperado pelo código do formulário");
}
