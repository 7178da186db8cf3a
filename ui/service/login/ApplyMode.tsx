// The "apply" mode of the sign-in screen: the shop application form on a wide sheet.
export interface FiledApplication {
  businessName: string;
  referenceCode: string | null;
}

interface ApplyModeProps {
  onCancel(): void;
  onFiled(application: FiledApplication): void;
}

export function ApplyMode(_props: ApplyModeProps) {
  return null;
}
