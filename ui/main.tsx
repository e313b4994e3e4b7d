import { createRoot } from "react-dom/client";

// Minimal start page until the screens arrive.
function StartPage() {
  return (
    <main style={{ fontFamily: "sans-serif", padding: 24 }}>
      <h1>نورافل</h1>
    </main>
  );
}

createRoot(document.getElementById("root")!).render(<StartPage />);
