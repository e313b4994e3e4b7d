import type { ReactNode } from "react";

export function Row({
  label,
  small,
  children,
  className,
}: {
  label: string;
  small?: string;
  children: ReactNode;
  className?: string;
}) {
  return (
    <div className={className ? `row ${className}` : "row"}>
      <div className="row-label">
        {label}
        {small && <span className="small">{small}</span>}
      </div>
      <div className="row-controls">{children}</div>
    </div>
  );
}

export function CheckRow({
  label,
  small,
  checked,
  onChange,
}: {
  label: string;
  small?: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
}) {
  return (
    <label className="row">
      <span className="row-label">
        {label}
        {small && <span className="small">{small}</span>}
      </span>
      <span className="row-controls">
        <input type="checkbox" checked={checked} onChange={(e) => onChange(e.target.checked)} />
      </span>
    </label>
  );
}
